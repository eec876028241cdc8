// A canvas written to a PNG file.
#ifndef TOOLS_SKINTOOL_PNG_FILE_H
#define TOOLS_SKINTOOL_PNG_FILE_H

#include <string>

#include "tools/skinkit/compose.h"

// False when the file cannot be written, with the system's reason in
// `reason` when one is asked for.
bool WritePng(const std::string &path, const Canvas &canvas, std::string *reason = nullptr);

#endif  // TOOLS_SKINTOOL_PNG_FILE_H
