/*
 * Turns packed pixel rows into the filtered byte stream that a PNG holds before compression.
 * FilterImage drives the work: without interlace it passes the rows straight to AppendRows,
 * otherwise it first gathers each non-empty Adam7 pass into rows of its own. AppendRows puts a
 * filter-type byte before each row and lets FilterRow compute the rest. One row counter runs
 * through all passes, so the filter choice can depend on the position in the stream.
 */
#include "tests/support/png_filters.h"

#include <cstdlib>

namespace pngtest {

const Adam7Pass kAdam7[7] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

size_t PackedRowBytes(uint32_t pixels, uint32_t bitsPerPixel) {
  return (size_t(pixels) * bitsPerPixel + 7) / 8;
}

uint64_t GetPackedPixel(const uint8_t *row, uint32_t x, uint32_t bitsPerPixel) {
  if (bitsPerPixel < 8) {
    const size_t bit = size_t(x) * bitsPerPixel;
    // Pixels fill a byte from its high end: at 2 bits per pixel, x = 1 starts at bit 2 and is
    // shifted down by 8 - 2 - 2 = 4.
    const unsigned shift = 8 - bitsPerPixel - unsigned(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1);
  }
  const uint32_t bytes = bitsPerPixel / 8;
  uint64_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) value = value << 8 | row[size_t(x) * bytes + i];
  return value;
}

void SetPackedPixel(uint8_t *row, uint32_t x, uint32_t bitsPerPixel, uint64_t value) {
  if (bitsPerPixel < 8) {
    const size_t bit = size_t(x) * bitsPerPixel;
    const unsigned shift = 8 - bitsPerPixel - unsigned(bit % 8);
    // Only the pixel's own bits change, so its neighbours in the byte survive.
    const unsigned mask = ((1u << bitsPerPixel) - 1) << shift;
    row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((unsigned(value) << shift) & mask));
    return;
  }
  const uint32_t bytes = bitsPerPixel / 8;
  for (uint32_t i = 0; i < bytes; ++i)
    row[size_t(x) * bytes + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

uint32_t Adam7PassWidth(uint32_t width, int pass) {
  const Adam7Pass &p = kAdam7[pass];
  // The check keeps the unsigned subtraction from wrapping for narrow images. Width 5 with start 2
  // and step 4 gives (5 - 2 + 3) / 4 = 1, the column at x = 2.
  return width > p.xStart ? (width - p.xStart + p.xStep - 1) / p.xStep : 0;
}

uint32_t Adam7PassHeight(uint32_t height, int pass) {
  const Adam7Pass &p = kAdam7[pass];
  return height > p.yStart ? (height - p.yStart + p.yStep - 1) / p.yStep : 0;
}

static int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then b, then c; a decoder that broke them in another order would rebuild
  // different bytes.
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

void FilterRow(int type, const uint8_t *row, const uint8_t *previous, size_t length,
               size_t distance, uint8_t *out) {
  for (size_t i = 0; i < length; ++i) {
    const int a = i >= distance ? row[i - distance] : 0;
    const int b = previous ? previous[i] : 0;
    const int c = previous && i >= distance ? previous[i - distance] : 0;
    int predictor = 0;
    switch (type) {
      case 1: predictor = a; break;
      case 2: predictor = b; break;
      case 3: predictor = (a + b) / 2; break;
      case 4: predictor = Paeth(a, b, c); break;
      default: break;
    }
    // The difference wraps modulo 256. The neighbours are read from the unfiltered row, so out
    // must not be the same memory as row.
    out[i] = uint8_t(row[i] - predictor);
  }
}

// Appends `count` rows of `length` bytes, filtered, to `raw`.
static void AppendRows(std::vector<uint8_t> &raw, const std::vector<uint8_t> &rows, size_t length,
                       uint32_t count, size_t distance, size_t &rowNumber,
                       const std::function<int(size_t)> &filterOf) {
  for (uint32_t r = 0; r < count; ++r, ++rowNumber) {
    const int type = filterOf(rowNumber);
    raw.push_back(uint8_t(type));
    const size_t at = raw.size();
    raw.resize(at + length);
    FilterRow(type, &rows[r * length], r ? &rows[(r - 1) * length] : nullptr, length, distance,
              &raw[at]);
  }
}

std::vector<uint8_t> FilterImage(const std::vector<uint8_t> &rows, uint32_t width,
                                 uint32_t height, uint32_t bitsPerPixel, int interlace,
                                 const std::function<int(size_t)> &filterOf,
                                 bool setPassPadding) {
  // Filters work on whole bytes: 1-bit pixels use distance 1, 16-bit RGB uses 48 / 8 = 6.
  const size_t distance = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
  const size_t rowBytes = PackedRowBytes(width, bitsPerPixel);
  std::vector<uint8_t> raw;
  size_t rowNumber = 0;
  if (interlace == 0) {
    AppendRows(raw, rows, rowBytes, height, distance, rowNumber, filterOf);
    return raw;
  }
  for (int pass = 0; pass < 7; ++pass) {
    const uint32_t pw = Adam7PassWidth(width, pass), ph = Adam7PassHeight(height, pass);
    // An empty pass adds nothing, not even filter-type bytes, and does not advance rowNumber.
    if (pw == 0 || ph == 0) continue;
    const Adam7Pass &p = kAdam7[pass];
    const size_t length = PackedRowBytes(pw, bitsPerPixel);
    // The pass's pixels gathered into packed rows of their own.
    std::vector<uint8_t> passRows(length * ph, setPassPadding ? 0xFF : 0x00);
    for (uint32_t r = 0; r < ph; ++r) {
      const uint8_t *source = &rows[size_t(p.yStart + r * p.yStep) * rowBytes];
      for (uint32_t i = 0; i < pw; ++i)
        SetPackedPixel(&passRows[r * length], i, bitsPerPixel,
                       GetPackedPixel(source, p.xStart + i * p.xStep, bitsPerPixel));
    }
    AppendRows(raw, passRows, length, ph, distance, rowNumber, filterOf);
  }
  return raw;
}

}  // namespace pngtest
