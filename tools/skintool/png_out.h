// Writing a canvas as an RGBA PNG file.
#ifndef TOOLS_SKINTOOL_PNG_OUT_H
#define TOOLS_SKINTOOL_PNG_OUT_H

#include <string>

#include "tools/skintool/compose.h"

// False when the file cannot be written.
bool WritePng(const std::string &path, const Canvas &canvas);

#endif  // TOOLS_SKINTOOL_PNG_OUT_H
