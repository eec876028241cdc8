/*
 * Turns 24- and 32-bit bitmaps into top-down RGBA and compares pixels with the key colour.
 * ImageFromBitmap and ImageFromDibResource check their source's layout first, then share
 * ConvertRows, which settles row and channel order. A PixelTally gathers offending pixels through
 * Add and words them with Line; it holds pointers to its texts, not copies, so those texts must
 * outlive it.
 */
#include "tools/skinkit/pixels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/skinkit/contract.h"

namespace {

uint32_t Le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// Rows of `bitCount` 24 or 32, BGR(A) order, into top-down RGBA.
void ConvertRows(const uint8_t *bits, size_t stride, bool bottomUp, int bitCount, Image &image) {
  image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
  int bytesPerPixel = bitCount / 8;
  for (int y = 0; y < image.height; ++y) {
    // `stride` includes a row's padding, so rows are found by multiplication and not by running on
    // from the last pixel.
    const uint8_t *row = bits + stride * size_t(bottomUp ? image.height - 1 - y : y);
    uint8_t *out = &image.rgba[size_t(y) * size_t(image.width) * 4];
    for (int x = 0; x < image.width; ++x, row += bytesPerPixel, out += 4) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
      out[3] = bytesPerPixel == 4 ? row[3] : 255;
    }
  }
}

}  // namespace

bool ImageFromBitmap(HBITMAP bitmap, Image &image, std::string &error) {
  DIBSECTION ds;
  memset(&ds, 0, sizeof ds);
  // GetObject fills a whole DIBSECTION just for DIB sections; for a device-dependent bitmap it
  // returns the smaller size of a BITMAP, which is refused here.
  if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits) {
    error = "not a DIB section";
    return false;
  }
  int bitCount = ds.dsBm.bmBitsPixel;
  if (bitCount != 24 && bitCount != 32) {
    error = std::to_string(bitCount) + "-bit bitmap (24 or 32 expected)";
    return false;
  }
  image.width = ds.dsBm.bmWidth;
  image.height = abs(ds.dsBm.bmHeight);
  image.bitCount = bitCount;
  // GetObject reports a positive biHeight for top-down sections too, so
  // the row order cannot be read back; the decoder makes top-down ones.
  ConvertRows(static_cast<const uint8_t *>(ds.dsBm.bmBits), size_t(ds.dsBm.bmWidthBytes), false,
              bitCount, image);
  return true;
}

bool ImageFromDibResource(const uint8_t *data, size_t size, Image &image, std::string &error) {
  // The size test comes first, so that the header fields read below, up to byte 35, lie inside the
  // data.
  if (!data || size < 40 || Le32(data) < 40 || Le32(data) > size) {
    error = "no BITMAPINFOHEADER";
    return false;
  }
  int32_t width = int32_t(Le32(data + 4)), height = int32_t(Le32(data + 8));
  uint16_t bitCount = Le16(data + 14);
  uint32_t compression = Le32(data + 16), colours = Le32(data + 32);
  // These bounds keep the later arithmetic in range: abs() cannot meet the lowest integer, and the
  // rows come to at most 12288 * 4096 bytes.
  if (width <= 0 || width > 4096 || height == 0 || height < -4096 || height > 4096) {
    error = "implausible size " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  if (colours > 256) {
    error = std::to_string(colours) + " colour table entries";
    return false;
  }
  if (bitCount != 24 || compression != 0) {
    error = std::to_string(bitCount) + "-bit, compression " + std::to_string(compression) +
            " (24-bit BI_RGB expected)";
    return false;
  }
  // Pixels follow the header and any colour table, which even a 24-bit bitmap may carry, at four
  // bytes an entry.
  size_t offset = Le32(data) + size_t(colours) * 4;
  // Rows are padded to a multiple of four bytes: width 18 gives 54, stored as 56.
  size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  size_t rows = size_t(abs(height));
  // `offset` is compared first, because `size - offset` would wrap round if it were larger.
  if (offset > size || stride * rows > size - offset) {
    error = "pixel rows run past the resource's " + std::to_string(size) + " bytes";
    return false;
  }
  image.width = width;
  image.height = int(rows);
  image.bitCount = 24;
  ConvertRows(data + offset, stride, height > 0, 24, image);
  return true;
}

bool IsKeyColour(const uint8_t *p) {
  return p[0] == (kKeyColourRef & 0xFF) && p[1] == (kKeyColourRef >> 8 & 0xFF) && p[2] == (kKeyColourRef >> 16 & 0xFF);
}

bool IsNearKeyColour(const uint8_t *p) {
  const int r = kKeyColourRef & 0xFF, g = kKeyColourRef >> 8 & 0xFF, b = kKeyColourRef >> 16 & 0xFF;
  auto within = [](int value, int key) { return (value > key ? value - key : key - value) < kNearKeyDistance; };
  // All three channels must be close. Against FF00FF, FA0AFA is off by 5, 10 and 5 and counts as
  // near; a single channel 64 or more off clears the pixel.
  return !IsKeyColour(p) && within(p[0], r) && within(p[1], g) && within(p[2], b);
}

PixelTally NewPixelTally(const char *what, const char *expected) {
  PixelTally tally;
  tally.what = what;
  tally.expected = expected;
  return tally;
}

namespace {
// The key colour holds red in its lowest byte, so the bytes are taken from the low end up to give
// RGB order.
std::string KeyHex() {
  const uint8_t key[4] = {uint8_t(kKeyColourRef), uint8_t(kKeyColourRef >> 8), uint8_t(kKeyColourRef >> 16), 255};
  return PixelHex(key);
}
}  // namespace

PixelTally NearKeyTally() {
  // Static because the tally keeps just the pointer from c_str(); a local string would leave it
  // dangling.
  static const std::string expected =
      "a colour at least " + std::to_string(kNearKeyDistance) + " off " + KeyHex() + " in some channel";
  return NewPixelTally("near the key colour", expected.c_str());
}

PixelTally MissingKeyTally(const char *what) {
  static const std::string expected = KeyHex() + ", the key colour";
  return NewPixelTally(what, expected.c_str());
}

void PixelTally::Add(int x, int y, const std::string &got) {
  // The first pixel sets the box and stays the quoted example; later ones can only widen the box.
  // (9, 2) then (4, 6) gives (4, 2) to (9, 6), with (9, 2) still first.
  if (count++ == 0) {
    left = right = firstX = x, top = bottom = firstY = y;
    firstGot = got;
    return;
  }
  left = x < left ? x : left, right = x > right ? x : right;
  top = y < top ? y : top, bottom = y > bottom ? y : bottom;
}

std::string PixelTally::Line() const {
  auto at = [](int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
  std::string got = "got " + firstGot + ", expected " + expected;
  if (count == 1) return std::string(what) + " at " + at(firstX, firstY) + ": " + got;
  return std::string(what) + ": " + std::to_string(count) + " pixels within " + at(left, top) + " to " +
         at(right, bottom) + "; at " + at(firstX, firstY) + " " + got;
}

std::string PixelHex(const uint8_t *p) {
  char text[16];
  snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
  return text;
}
