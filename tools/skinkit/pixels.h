// Pixels of a bitmap as skintool compares and composes them: top-down RGBA,
// whatever the bitmap's own layout, with alpha 255 where it has none.
#ifndef TOOLS_SKINKIT_PIXELS_H
#define TOOLS_SKINKIT_PIXELS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct Image {
  int width = 0, height = 0;
  int bitCount = 0;  // of the bitmap the pixels came from
  std::vector<uint8_t> rgba;

  const uint8_t *At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// A top-down DIB section (what GetPNGSkin returns) read through GetObject;
// 24- and 32-bit sections only. False with `error` set otherwise.
bool ImageFromBitmap(HBITMAP bitmap, Image &image, std::string &error);
// A bitmap resource: BITMAPINFOHEADER then rows, no file header; 24 bits,
// uncompressed, either row order.
bool ImageFromDibResource(const uint8_t *data, size_t size, Image &image, std::string &error);

// The key colour, magenta, exactly.
bool IsKeyColour(const uint8_t *rgba);
// Not the key colour, yet less than 64 off it in every channel: such a
// pixel shows the key colour's fringe where the host keys it out.
bool IsNearKeyColour(const uint8_t *rgba);

#endif  // TOOLS_SKINKIT_PIXELS_H
