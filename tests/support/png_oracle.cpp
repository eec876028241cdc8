/*
 * Checks the decoder against libpng. ReadWithLibpng decodes a PNG into an OracleImage of samples
 * at their stored depth, and a table of output formats says which bytes of those samples make up
 * an output pixel. SectionMatches, DeviceBitmapMatches and ReconstructMatches run the decoder and
 * hand its pixels to PixelsMatch, TableMatches or ColoursMatch, which get the expected values from
 * ExpectedPixel and ExpectedTableEntry. Pixel failures come back as assertion results that
 * describe the first difference.
 */
#include "tests/support/png_oracle.h"

#if BREVANE_HAVE_LIBPNG

#include <png.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "tests/support/png_filters.h"

namespace pngtest {

// Samples per pixel as stored in the file. Palette images fall under the default, since their one
// sample is an index.
int OracleImage::Channels() const {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

uint32_t OracleImage::Sample(uint32_t x, uint32_t y, int channel) const {
  const uint8_t *row = &rows[size_t(y) * rowBytes];
  // The channel is ignored here because PNG allows depths below 8 only for single-channel images.
  if (bitDepth < 8) return uint32_t(GetPackedPixel(row, x, bitDepth));
  const size_t index = size_t(x) * Channels() + channel;
  if (bitDepth == 8) return row[index];
  return uint32_t(row[2 * index]) << 8 | row[2 * index + 1];
}

namespace {

struct MemoryReader {
  const uint8_t *data;
  size_t size, at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
  if (reader->size - reader->at < count) png_error(png, "read past the end of the data");
  memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

void OnLibpngError(png_structp png, png_const_charp message) {
  *static_cast<std::string *>(png_get_error_ptr(png)) = message;
  // libpng does not expect its error handler to return, so this jumps to the setjmp in
  // ReadWithLibpng after saving the message.
  png_longjmp(png, 1);
}

void OnLibpngWarning(png_structp, png_const_charp) {}

}  // namespace

bool ReadWithLibpng(const std::vector<uint8_t> &bytes, OracleImage *out, std::string *message,
                    bool lenient) {
  std::string ignored;
  // OnLibpngError writes through this pointer unconditionally, so a caller that wants no message
  // gets a local string instead of null.
  std::string *error = message ? message : &ignored;
  MemoryReader reader{bytes.data(), bytes.size(), 0};
  std::vector<png_bytep> rowPointers;
  *out = OracleImage{};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, OnLibpngError,
                                           OnLibpngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Errors raised by later libpng calls come back here as a nonzero setjmp, so one exit frees both
  // structures. By then out may be partly filled, so it is meaningful only when the function
  // returns true.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  // A chunk with a wrong CRC is used without a warning, so a CRC error alone does not make the
  // read fail.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  if (lenient) {
    // Lenient reading turns benign errors into warnings, skips the Adler-32 check and inflates
    // with the largest window whatever the zlib header declares.
    png_set_benign_errors(png, 1);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
  }
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  out->colorType = png_get_color_type(png, info);
  out->interlace = png_get_interlace_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) & PNG_INFO_PLTE) {
    // Copied in red, green, blue order because the palette belongs to info and goes away with it.
    for (int i = 0; i < entries; ++i) {
      out->palette.push_back(palette[i].red);
      out->palette.push_back(palette[i].green);
      out->palette.push_back(palette[i].blue);
    }
  }
  // Must come before png_read_update_info; with it png_read_image goes over all Adam7 passes
  // itself and delivers full rows. No other transformation is requested, so samples keep their
  // depth and palette indices are not expanded.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->rowBytes = png_get_rowbytes(png, info);
  out->rows.assign(out->rowBytes * out->height, 0);
  rowPointers.resize(out->height);
  for (uint32_t y = 0; y < out->height; ++y) rowPointers[y] = &out->rows[y * out->rowBytes];
  png_read_image(png, rowPointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

const std::vector<OutputFormat> &OutputFormats() {
  // An entry is code, bits per output pixel and picks. The top byte of the code is the colour type
  // and the next the bit depth, so 0x0208010C is for type 2 at 8 bits. Picks are pairs in memory
  // order, a channel digit and H or L for the high or low byte: 2H1H0H writes blue, green, red.
  // Empty picks mean a packed index or grey value of less than 8 bits.
  static const std::vector<OutputFormat> kFormats = {
      {0x00010100, 1, ""},         {0x00020000, 2, ""},
      {0x0002010B, 4, ""},         {0x00040100, 4, ""},
      {0x00080100, 8, "0H"},       {0x00100001, 16, "0L0H"},
      {0x00100106, 8, "0H"},       {0x0208010C, 24, "2H1H0H"},
      {0x02100002, 48, "2L2H1L1H0L0H"},
      {0x02100107, 24, "2H1H0H"},  {0x03010100, 1, ""},
      {0x03020000, 2, ""},         {0x0302010B, 4, ""},
      {0x03040100, 4, ""},         {0x03080100, 8, "0H"},
      {0x04080000, 16, "0H1H"},    {0x04080106, 8, "0H"},
      {0x04100001, 32, "0L0H1L1H"},
      {0x04100005, 16, "0L0H"},    {0x04100006, 16, "0H1H"},
      {0x0410010A, 8, "0H"},       {0x0608010E, 32, "2H1H0H3H"},
      {0x0608010D, 24, "2H1H0H"},  {0x06100004, 64, "2L2H1L1H0L0H3L3H"},
      {0x06100003, 48, "2L2H1L1H0L0H"},
      {0x06100109, 32, "2H1H0H3H"},
      {0x06100108, 24, "2H1H0H"},
  };
  return kFormats;
}

const OutputFormat *FindOutputFormat(uint32_t code) {
  for (const OutputFormat &format : OutputFormats())
    if (format.code == code) return &format;
  return nullptr;
}

std::vector<uint32_t> FormatsOfPair(uint8_t colorType, uint8_t bitDepth) {
  std::vector<uint32_t> codes;
  for (const OutputFormat &format : OutputFormats())
    if (format.code >> 24 == colorType && ((format.code >> 16) & 0xFF) == bitDepth)
      codes.push_back(format.code);
  return codes;
}

uint32_t DefaultFormatOfPair(uint8_t colorType, uint8_t bitDepth) {
  // One code for each pair of colour type and depth; for 16-bit depths the chosen formats keep
  // just the high byte of a sample.
  static const uint32_t kDefaults[] = {
      0x00010100, 0x0002010B, 0x00040100, 0x00080100, 0x00100106, 0x0208010C,
      0x02100107, 0x03010100, 0x0302010B, 0x03040100, 0x03080100, 0x04080106,
      0x0410010A, 0x0608010E, 0x06100109,
  };
  for (uint32_t code : kDefaults)
    if (code >> 24 == colorType && ((code >> 16) & 0xFF) == bitDepth) return code;
  return 0xFFFFFFFFu;
}

size_t StrideOf(uint32_t width, uint32_t bitsPerPixel) {
  // Rows of a DIB are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes.
  return (size_t(width) * bitsPerPixel + 31) / 32 * 4;
}

size_t ExpectedPixel(const OracleImage &image, const OutputFormat &format, uint32_t x,
                     uint32_t y, uint8_t out[8]) {
  // Returning 0 tells the caller that out[0] is a packed value to compare with GetPackedPixel, not
  // a number of whole bytes.
  if (format.bitsPerPixel < 8) {
    out[0] = uint8_t(image.Sample(x, y, 0));
    return 0;
  }
  size_t count = 0;
  for (const char *pick = format.picks; pick[0] && pick[1]; pick += 2) {
    const uint32_t sample = image.Sample(x, y, pick[0] - '0');
    // Below 16 bits there is a single byte per sample, so the H or L makes no difference.
    if (image.bitDepth == 16)
      out[count++] = uint8_t(pick[1] == 'H' ? sample >> 8 : sample);
    else
      out[count++] = uint8_t(sample);
  }
  return count;
}

RGBQUAD ExpectedTableEntry(const OracleImage &image, uint32_t index) {
  if (image.colorType == 3) {
    const uint8_t *rgb = &image.palette[3 * index];
    return RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
  }
  uint32_t grey = index;
  // Shallow greys are spread over 0 to 255: at 2 bits, index 2 gives 2 * 255 / 3 = 170. Other
  // greys are already 8-bit values by the time they serve as an index.
  if (image.colorType == 0 && image.bitDepth < 8) grey = index * 255 / ((1u << image.bitDepth) - 1);
  return RGBQUAD{uint8_t(grey), uint8_t(grey), uint8_t(grey), 0};
}

namespace {

std::string Hex(const uint8_t *bytes, size_t count) {
  std::string text;
  char buffer[4];
  for (size_t i = 0; i < count; ++i) {
    snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
    text += buffer;
  }
  return text;
}

std::string CodeName(uint32_t code) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "0x%08X", code);
  return buffer;
}

}  // namespace

::testing::AssertionResult PixelsMatch(const OracleImage &image, uint32_t code,
                                       const uint8_t *bits, size_t stride) {
  const OutputFormat *format = FindOutputFormat(code);
  if (!format) return ::testing::AssertionFailure() << "no output format " << CodeName(code);
  size_t wrong = 0;
  std::string first;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t *row = bits + y * stride;
    for (uint32_t x = 0; x < image.width; ++x) {
      uint8_t want[8];
      const size_t bytes = ExpectedPixel(image, *format, x, y, want);
      bool same;
      std::string got;
      if (bytes == 0) {
        const uint8_t index = uint8_t(GetPackedPixel(row, x, format->bitsPerPixel));
        same = index == want[0];
        got = Hex(&index, 1);
      } else {
        same = memcmp(row + x * bytes, want, bytes) == 0;
        got = Hex(row + x * bytes, bytes);
      }
      if (!same && wrong++ == 0)
        first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                Hex(want, bytes ? bytes : 1) + ", got " + got;
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " of " << size_t(image.width) * image.height
                                       << " pixels differ in format " << CodeName(code)
                                       << "; first " << first;
}

::testing::AssertionResult TableMatches(const OracleImage &image, uint32_t code,
                                        const uint8_t *bits, size_t stride,
                                        const RGBQUAD *table, size_t entries) {
  const OutputFormat *format = FindOutputFormat(code);
  if (!format || format->bitsPerPixel > 8) return ::testing::AssertionSuccess();
  // Only entries that some pixel refers to are compared, so the content of unused ones does not
  // matter.
  std::set<uint32_t> used;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      used.insert(uint32_t(GetPackedPixel(bits + y * stride, x, format->bitsPerPixel)));
  for (uint32_t index : used) {
    if (index >= entries)
      return ::testing::AssertionFailure() << "index " << index << " past the " << entries
                                           << " entries of the colour table";
    const RGBQUAD want = ExpectedTableEntry(image, index);
    const RGBQUAD &got = table[index];
    if (got.rgbBlue != want.rgbBlue || got.rgbGreen != want.rgbGreen || got.rgbRed != want.rgbRed)
      return ::testing::AssertionFailure()
             << "colour table entry " << index << ": expected blue-green-red "
             << Hex(&want.rgbBlue, 3) << ", got " << Hex(&got.rgbBlue, 3);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ColoursMatch(const OracleImage &image, uint32_t code,
                                        const uint8_t *bgrx, size_t stride) {
  const OutputFormat *format = FindOutputFormat(code);
  if (!format) return ::testing::AssertionFailure() << "no output format " << CodeName(code);
  size_t wrong = 0;
  std::string first;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      uint8_t want[8];
      // A count of 0 or 1 means want[0] is an index or grey value, so it is replaced by the colour
      // it stands for. A 2H1H0H format already begins with blue, green, red.
      if (ExpectedPixel(image, *format, x, y, want) <= 1) {
        const RGBQUAD entry = ExpectedTableEntry(image, want[0]);
        want[0] = entry.rgbBlue;
        want[1] = entry.rgbGreen;
        want[2] = entry.rgbRed;
      }
      const uint8_t *got = bgrx + y * stride + 4 * x;
      if (memcmp(got, want, 3) != 0 && wrong++ == 0)
        first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                Hex(want, 3) + ", got " + Hex(got, 3);
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ in colour from format "
                                       << CodeName(code) << "; first " << first;
}

::testing::AssertionResult SectionMatches(PngDecoder *decoder, const OracleImage &image,
                                          uint32_t format) {
  const uint32_t code =
      format == 0xFFFFFFFFu ? DefaultFormatOfPair(image.colorType, image.bitDepth) : format;
  const OutputFormat *expected = FindOutputFormat(code);
  // The decoder gets format as the caller gave it, so for 0xFFFFFFFF its own choice of default is
  // tested against DefaultFormatOfPair.
  HBITMAP bitmap = PngCreateBitmap(decoder, nullptr, format, 0);
  if (!bitmap)
    return ::testing::AssertionFailure() << "PngCreateBitmap(" << CodeName(format)
                                         << ", section) failed: "
                                         << PngErrorName(decoder->error);
  DIBSECTION section{};
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  // GetObject fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
  // smaller size.
  if (GetObject(bitmap, sizeof section, &section) != int(sizeof section) ||
      !section.dsBm.bmBits) {
    result = ::testing::AssertionFailure() << "the bitmap is no DIB section";
  } else if (!expected || section.dsBmih.biBitCount != expected->bitsPerPixel ||
             section.dsBmih.biWidth != LONG(image.width) ||
             (section.dsBmih.biHeight != LONG(image.height) &&
              section.dsBmih.biHeight != -LONG(image.height))) {
    result = ::testing::AssertionFailure()
             << "section is " << section.dsBmih.biWidth << " x " << section.dsBmih.biHeight
             << " at " << section.dsBmih.biBitCount << " bits per pixel";
  } else {
    const uint8_t *bits = static_cast<const uint8_t *>(section.dsBm.bmBits);
    const size_t stride = size_t(section.dsBm.bmWidthBytes);
    result = PixelsMatch(image, code, bits, stride);
    if (result && expected->bitsPerPixel <= 8) {
      PngBitmapInfo info{};
      // GetDIBits is called for the colour table it writes behind this header; the copied pixels
      // are not used.
      info.bmiHeader = section.dsBmih;
      std::vector<uint8_t> copy(stride * image.height);
      HDC dc = GetDC(nullptr);
      const int lines = GetDIBits(dc, bitmap, 0, image.height, copy.data(),
                                  reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
      ReleaseDC(nullptr, dc);
      // A biClrUsed of 0 stands for a full table: at 8 bits 0 gives 256 entries, while 200 gives
      // 200.
      const DWORD full = 1u << section.dsBmih.biBitCount;
      const DWORD used = section.dsBmih.biClrUsed;
      if (lines != int(image.height))
        result = ::testing::AssertionFailure() << "GetDIBits read " << lines << " rows";
      else
        result = TableMatches(image, code, bits, stride, info.bmiColors,
                              used != 0 && used < full ? used : full);
    }
  }
  // bits points into the section's memory, so the bitmap is deleted after the last comparison.
  // Failures are kept in result instead of returned early so that this line is reached.
  DeleteObject(bitmap);
  return result;
}

::testing::AssertionResult DeviceBitmapMatches(PngDecoder *decoder, const OracleImage &image,
                                               uint32_t format) {
  const uint32_t code =
      format == 0xFFFFFFFFu ? DefaultFormatOfPair(image.colorType, image.bitDepth) : format;
  HBITMAP bitmap = PngCreateBitmap(decoder, nullptr, format, 1);
  if (!bitmap)
    return ::testing::AssertionFailure() << "PngCreateBitmap(" << CodeName(format)
                                         << ", device) failed: "
                                         << PngErrorName(decoder->error);
  BITMAPINFO info{};
  // The negative height asks for top-down rows, the order in which ColoursMatch walks them, and 32
  // bits per pixel need no row padding.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(image.width), -LONG(image.height), 1, 32,
                    BI_RGB, 0, 0, 0, 0, 0};
  const size_t stride = size_t(image.width) * 4;
  std::vector<uint8_t> pixels(stride * image.height);
  HDC dc = GetDC(nullptr);
  const int lines = GetDIBits(dc, bitmap, 0, image.height, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(bitmap);
  if (lines != int(image.height))
    return ::testing::AssertionFailure() << "GetDIBits read " << lines << " rows";
  return ColoursMatch(image, code, pixels.data(), stride);
}

::testing::AssertionResult ReconstructMatches(PngDecoder *decoder, const OracleImage &image,
                                              uint32_t format) {
  const OutputFormat *expected = FindOutputFormat(format);
  // Unlike the bitmap checks, this one needs an explicit code: 0xFFFFFFFF is not replaced by the
  // default and fails here.
  if (!expected) return ::testing::AssertionFailure() << "no output format " << CodeName(format);
  const size_t stride = StrideOf(image.width, expected->bitsPerPixel);
  // Exactly the destination's size, so that a write past it is caught.
  std::vector<uint8_t> destination(stride * image.height, 0xA5);
  if (!PngReconstruct(decoder, destination.data(), format))
    return ::testing::AssertionFailure() << "PngReconstruct(" << CodeName(format)
                                         << ") failed";
  // Pixel bytes the decoder left alone still hold 0xA5 and show up as wrong unless that is the
  // expected value; row padding is not compared.
  return PixelsMatch(image, format, destination.data(), stride);
}

}  // namespace pngtest

#endif  // BREVANE_HAVE_LIBPNG
