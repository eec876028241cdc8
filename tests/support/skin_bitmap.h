// Reading a bitmap that the skin library made: a top-down DIB section of 24
// or 32 bits per pixel, pixel by pixel.
#ifndef TESTS_SUPPORT_SKIN_BITMAP_H
#define TESTS_SUPPORT_SKIN_BITMAP_H

#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct Pixel {
  uint8_t red, green, blue, alpha;  // alpha 255 where the bitmap has none
  bool IsKey() const { return red == 255 && green == 0 && blue == 255; }
  // Every non-key colour keeps this far from the key in some channel.
  bool NearKey() const;
};

struct SectionImage {
  bool ok = false;
  int width = 0, height = 0, bitCount = 0;
  std::vector<uint8_t> bits;  // copy of the section memory, rows top-down
  int stride = 0;
  Pixel At(int x, int y) const;
};

// Copies a DIB section's header and memory; ok is false for anything else.
SectionImage ReadSection(HBITMAP bitmap);

#endif  // TESTS_SUPPORT_SKIN_BITMAP_H
