// The reference side of the differential tests: a PNG read by libpng into
// its raw samples (no transforms), the output formats of the decoder written
// down again from their definitions, and checks that compare a bitmap or a
// reconstructed image of the decoder with what those samples must become.
// Native builds with libpng only.
#ifndef TESTS_SUPPORT_PNG_ORACLE_H
#define TESTS_SUPPORT_PNG_ORACLE_H

#if BREVANE_HAVE_LIBPNG

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png/png_decoder.h"

namespace pngtest {

// An image as libpng reads it: de-interlaced packed rows of big-endian
// samples, and the PLTE entries when there is a PLTE chunk.
struct OracleImage {
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colorType = 0, interlace = 0;
  size_t rowBytes = 0;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> palette;  // red, green, blue per entry

  int Channels() const;
  // Sample `channel` of pixel (x, y) at the image's bit depth.
  uint32_t Sample(uint32_t x, uint32_t y, int channel) const;
};

// Reads `png` with libpng: no transforms, Adam7 de-interlaced, CRC errors of
// every chunk ignored. False with libpng's message when it refuses the file.
// `lenient` also turns off the Adler-32 check, ignores libpng's benign
// errors and sets the window to its maximum whatever CINFO says, which is
// how this decoder reads a zlib stream.
bool ReadWithLibpng(const std::vector<uint8_t> &png, OracleImage *out, std::string *message,
                    bool lenient = false);

// The decoder's output formats, one row per code: output bits per pixel and
// which bytes each output pixel is made of.
struct OutputFormat {
  uint32_t code;
  uint32_t bitsPerPixel;
  // For 8 or more output bits: pairs of (PNG channel digit, 'H' high byte or
  // the 8-bit sample, 'L' low byte), in output order. Empty for sub-byte
  // outputs, whose pixel is the sample unchanged.
  const char *picks;
};
const std::vector<OutputFormat> &OutputFormats();
const OutputFormat *FindOutputFormat(uint32_t code);
// Every code of the table that reads this colour type and bit depth.
std::vector<uint32_t> FormatsOfPair(uint8_t colorType, uint8_t bitDepth);
uint32_t DefaultFormatOfPair(uint8_t colorType, uint8_t bitDepth);
inline bool IsNativeFormat(uint32_t code) { return ((code >> 8) & 0xFF) == 1; }
// Stride of a bitmap or destination: rows start at multiples of 4 bytes.
size_t StrideOf(uint32_t width, uint32_t bitsPerPixel);

// Pixel (x, y) of `image` in `format`: its bytes (8 or more output bits) or
// its index in out[0] (fewer); the result is the number of bytes, 0 for an
// index.
size_t ExpectedPixel(const OracleImage &image, const OutputFormat &format, uint32_t x,
                     uint32_t y, uint8_t out[8]);
// The colour that colour-table entry `index` of the image's bitmap must hold
// (grey ramp or PLTE entry), fourth byte 0.
RGBQUAD ExpectedTableEntry(const OracleImage &image, uint32_t index);

// Every pixel of `height` rows at `bits` (stride `stride`) against the
// image in `code`; row padding is not looked at.
::testing::AssertionResult PixelsMatch(const OracleImage &image, uint32_t code,
                                       const uint8_t *bits, size_t stride);
// For indexed formats: the table entry of every index the image uses.
::testing::AssertionResult TableMatches(const OracleImage &image, uint32_t code,
                                        const uint8_t *bits, size_t stride,
                                        const RGBQUAD *table, size_t entries);
// 32-bit blue-green-red-x pixels (a device bitmap read back) against the
// colours of the image in native format `code`.
::testing::AssertionResult ColoursMatch(const OracleImage &image, uint32_t code,
                                        const uint8_t *bgrx, size_t stride);

// Checks on a decoder in state DECODED that holds `image`:
// PngCreateBitmap in section mode with `format` (0xFFFFFFFF: the default,
// checked to be DefaultFormatOfPair): bit count, pixels and colour table.
::testing::AssertionResult SectionMatches(PngDecoder *decoder, const OracleImage &image,
                                          uint32_t format);
// PngCreateBitmap in device-bitmap mode, read back as 32-bit pixels.
::testing::AssertionResult DeviceBitmapMatches(PngDecoder *decoder, const OracleImage &image,
                                               uint32_t format);
// PngReconstruct into a destination of exactly stride × height bytes, for
// any format of the table (native or not).
::testing::AssertionResult ReconstructMatches(PngDecoder *decoder, const OracleImage &image,
                                              uint32_t format);

}  // namespace pngtest

#endif  // BREVANE_HAVE_LIBPNG
#endif  // TESTS_SUPPORT_PNG_ORACLE_H
