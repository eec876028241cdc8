// A canvas written to a PNG file.
#ifndef TOOLS_SKINTOOL_PNG_FILE_H
#define TOOLS_SKINTOOL_PNG_FILE_H

#include <string>

#include "tools/skinkit/compose.h"

// False when the file cannot be written.
bool WritePng(const std::string &path, const Canvas &canvas);

#endif  // TOOLS_SKINTOOL_PNG_FILE_H
