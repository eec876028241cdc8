// Generating the raw (filtered) image data of test PNGs: packed pixel rows,
// the Adam7 pass geometry, and the five PNG row filters as an encoder
// applies them, written from the PNG format alone.
#ifndef TESTS_SUPPORT_PNG_FILTERS_H
#define TESTS_SUPPORT_PNG_FILTERS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pngtest {

// Bytes of a packed row of `pixels` pixels of `bitsPerPixel` bits.
size_t PackedRowBytes(uint32_t pixels, uint32_t bitsPerPixel);

// Pixel `x` of a packed row as one number: the pixel's bits in stream order,
// the first byte most significant (bitsPerPixel 1 to 64).
uint64_t GetPackedPixel(const uint8_t *row, uint32_t x, uint32_t bitsPerPixel);
void SetPackedPixel(uint8_t *row, uint32_t x, uint32_t bitsPerPixel, uint64_t value);

struct Adam7Pass {
  uint32_t xStart, yStart, xStep, yStep;
};
extern const Adam7Pass kAdam7[7];  // passes 1 to 7

// Pixels per row and rows of pass `pass` (0 to 6); 0 when the pass is empty.
uint32_t Adam7PassWidth(uint32_t width, int pass);
uint32_t Adam7PassHeight(uint32_t height, int pass);

// The five filter types (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) applied to
// one row of `length` bytes against `previous` (null: the first row of the
// image or pass); `distance` is the filter distance in bytes.
void FilterRow(int type, const uint8_t *row, const uint8_t *previous, size_t length,
               size_t distance, uint8_t *out);

// The raw image data of an image given as `height` packed rows of
// PackedRowBytes(width, bitsPerPixel) bytes: for `interlace` 0 the rows
// themselves, for 1 the seven Adam7 passes one after another. Each raw row
// is its filter-type byte, `filterOf(n)` for the n-th row of the stream
// (counted across passes), then the filtered bytes. The unused low bits of
// the last byte of a sub-byte row keep what `rows` holds there; in Adam7
// pass rows they are set when `setPassPadding` is true, else left 0.
std::vector<uint8_t> FilterImage(const std::vector<uint8_t> &rows, uint32_t width,
                                 uint32_t height, uint32_t bitsPerPixel, int interlace,
                                 const std::function<int(size_t)> &filterOf,
                                 bool setPassPadding = false);

}  // namespace pngtest

#endif  // TESTS_SUPPORT_PNG_FILTERS_H
