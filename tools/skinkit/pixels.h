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

// The pixels of one image that break one rule, for a report of a line:
// how many, the box round them, and the first one found.
struct PixelTally {
  const char *what = "";      // "near the key colour"
  const char *expected = "";  // "a colour at least 64 off FF00FF in some channel"
  size_t count = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  int firstX = 0, firstY = 0;
  std::string firstGot;  // "FA0AFA", "alpha 128"

  void Add(int x, int y, const std::string &got);
  // "near the key colour: 3 pixels within (5, 5) to (20, 7); at (5, 5) got
  // FA0AFA, expected ..."; one pixel: "near the key colour at (5, 5): got ...".
  std::string Line() const;
};

PixelTally NewPixelTally(const char *what, const char *expected);
// The tallies of the key colour's two rules, expecting what the contract
// states: a colour clear of it, and the key colour itself.
PixelTally NearKeyTally();
PixelTally MissingKeyTally(const char *what);

std::string PixelHex(const uint8_t *rgba);  // "FA0AFA"

#endif  // TOOLS_SKINKIT_PIXELS_H
