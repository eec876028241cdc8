// Encoding PNG files: a canvas as RGBA, or any RGB or RGBA pixels.
#ifndef TOOLS_SKINTOOL_PNG_OUT_H
#define TOOLS_SKINTOOL_PNG_OUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skintool/compose.h"

// 8-bit, not interlaced PNG bytes of top-down rows of `channels` samples
// (3: RGB, 4: RGBA). False when the encoder refuses.
bool EncodePng(int width, int height, int channels, const uint8_t *pixels, std::vector<uint8_t> &out);

// False when the file cannot be written.
bool WritePng(const std::string &path, const Canvas &canvas);

#endif  // TOOLS_SKINTOOL_PNG_OUT_H
