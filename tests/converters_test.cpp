/*
 * Checks the pixel converters byte for byte, then the table of output formats that picks a
 * converter for each format code. Convert asks for the converter anew on each call, so a preceding
 * PngCpuForceScalar decides which loops run. The Formats tests cover the packing of a code, its
 * lookup, the default of each colour type and bit depth, and last the row sizes, where table and
 * converters meet.
 */
#include "png/converters.h"
#include "png/cpu_features.h"
#include "png/formats.h"
#include "png/raw_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using ByteList = std::vector<BYTE>;

// Runs a converter, in the form the decoder would choose now, into a buffer
// with guard bytes after the room it may use, and checks the count it
// reports against the bytes it changed.
ByteList Convert(DWORD index, const ByteList &source) {
  // Twice the source is the largest output, reached by converter 11, which makes two bytes of one.
  // The 16 bytes more leave a guard even for an empty source.
  ByteList out(source.size() * 2 + 16, 0xEE);
  const DWORD written =
      PngChooseConverter(index)(source.data(), DWORD(source.size()), out.data());
  EXPECT_LE(written, source.size() * 2);
  // Starts at the reported count, not at the end of the room, so a converter that writes more than
  // it reports fails even inside the room.
  for (size_t i = written; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "past the output";
  out.resize(written);
  return out;
}

struct ConverterCase {
  DWORD index;
  ByteList source;
  ByteList expected;
};

TEST(Converters, UnitsAreRewrittenAsTheirFormatsSay) {
  // The high digit is the channel and the low digit the byte within its sample, high byte first as
  // PNG stores it. So 0x31, 0x32 is blue: converter 3 gives it first and swapped, as 0x32, 0x31,
  // while converter 8 keeps only 0x31.
  const ByteList rgba16 = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42};
  const ByteList rgb16 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  const ByteList greyAlpha16 = {0x12, 0x34, 0x56, 0x78};
  const ConverterCase cases[] = {
      {0, {1, 2, 3}, {1, 2, 3}},
      {1, {0xAB, 0xCD}, {0xCD, 0xAB}},
      {1, greyAlpha16, {0x34, 0x12, 0x78, 0x56}},
      {2, rgb16, {0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}},
      {3, rgba16, {0x32, 0x31, 0x22, 0x21, 0x12, 0x11}},
      {4, rgba16, {0x32, 0x31, 0x22, 0x21, 0x12, 0x11, 0x42, 0x41}},
      {5, greyAlpha16, {0x34, 0x12}},
      {6, {0xAB, 0xCD}, {0xAB}},
      {6, greyAlpha16, {0x12, 0x56}},
      {7, rgb16, {0x9A, 0x56, 0x12}},
      {8, rgba16, {0x31, 0x21, 0x11}},
      {9, rgba16, {0x31, 0x21, 0x11, 0x41}},
      {10, greyAlpha16, {0x12}},
      {11, {0xE4}, {0x32, 0x10}},
      {12, {1, 2, 3}, {3, 2, 1}},
      {13, {1, 2, 3, 4}, {3, 2, 1}},
      {14, {1, 2, 3, 4}, {3, 2, 1, 4}},
  };
  for (const ConverterCase &c : cases) {
    EXPECT_EQ(Convert(c.index, c.source), c.expected) << "converter " << c.index;
  }
}

// Converter 0 (16 at a time, then singly), 9 and 11 (pairs after an odd
// one), 12 (four pixels at a time, or 16 after the first in a vector form,
// then singly) and 14 (a word per pixel, or four) over counts that exercise
// each remainder, through the vector and the scalar loops.
void BlockedConvertersHandleEveryCount() {
  for (DWORD length = 0; length <= 40; ++length) {
    ByteList source(length);
    // 37 is odd, so the values cannot repeat within 256 bytes, and a byte that is skipped, doubled
    // or moved shows.
    for (DWORD i = 0; i < length; ++i) source[i] = BYTE(i * 37 + 5);
    EXPECT_EQ(Convert(0, source), source) << length;

    ByteList widened;
    for (BYTE b : source) {
      // Each pair of bits becomes a half byte, leftmost pixel in the high half: 0x2A holds 0, 2,
      // 2, 2 and gives 0x02, 0x22.
      widened.push_back(BYTE((b >> 6) << 4 | ((b >> 4) & 3)));
      widened.push_back(BYTE(((b >> 2) & 3) << 4 | (b & 3)));
    }
    EXPECT_EQ(Convert(11, source), widened) << length;
  }
  for (DWORD pixels = 0; pixels <= 5; ++pixels) {
    ByteList source, expected;
    for (DWORD p = 0; p < pixels; ++p) {
      const BYTE base = BYTE(0x10 * (p + 1));
      for (BYTE k = 0; k < 8; ++k) source.push_back(BYTE(base + k));
      // Takes the high bytes of blue, green, red and alpha. The first pixel, 0x10 to 0x17, becomes
      // 0x14, 0x12, 0x10, 0x16.
      expected.insert(expected.end(), {BYTE(base + 4), BYTE(base + 2), base, BYTE(base + 6)});
    }
    EXPECT_EQ(Convert(9, source), expected) << pixels << " pixels";
  }
  EXPECT_EQ(Convert(11, ByteList(5, 0)).size(), 10u);
  for (DWORD pixels = 0; pixels <= 40; ++pixels) {
    ByteList rgb, bgr, rgba, bgra;
    for (DWORD p = 0; p < pixels; ++p) {
      // Modulo 3 red leaves 1, green 0 and blue 2, and at p = 39 blue is still 248. So no two
      // colour bytes of a row are equal, and a swap between channels or pixels cannot pass.
      const BYTE r = BYTE(3 * p + 1), g = BYTE(3 * p + 0x42), b = BYTE(3 * p + 0x83),
                 a = BYTE(0xF0 - p);
      rgb.insert(rgb.end(), {r, g, b});
      bgr.insert(bgr.end(), {b, g, r});
      rgba.insert(rgba.end(), {r, g, b, a});
      bgra.insert(bgra.end(), {b, g, r, a});
    }
    EXPECT_EQ(Convert(12, rgb), bgr) << pixels << " pixels";
    EXPECT_EQ(Convert(14, rgba), bgra) << pixels << " pixels";
  }
}

TEST(Converters, BlockedConvertersHandleEveryCount) {
  for (DWORD scalar : {0u, 1u}) {
    PngCpuForceScalar(scalar);
    // Asked for after the switch, so a failure names the form converter 12 really takes.
    SCOPED_TRACE(std::string(PngFormName(PngConverterForm(12))) + " loops");
    BlockedConvertersHandleEveryCount();
  }
  // The setting outlasts the test, and later tests in the process convert too. The expectations
  // above do not end the test, so a mismatch still gets here.
  PngCpuForceScalar(0);
}

TEST(Formats, CodeFieldsAndLookup) {
  // One byte per field from the top: colour type 6, bit depth 8, native flag 1, converter 0x0E =
  // 14.
  const DWORD code = 0x0608010E;
  EXPECT_EQ(PngFormatColorType(code), 6u);
  EXPECT_EQ(PngFormatBitDepth(code), 8u);
  EXPECT_EQ(PngFormatNativeFlag(code), 1u);
  EXPECT_EQ(PngFormatConverterIndex(code), 14u);
  EXPECT_EQ(PngMakeFormatCode(6, 8, 1, 14), code);

  EXPECT_EQ(PngFindOutputFormat(0x0608010D), 22);
  EXPECT_EQ(kPngOutputBitsPerPixel[22], 24);
  // Row 0 is a real match, so a caller has to test for -1, not for zero.
  EXPECT_EQ(PngFindOutputFormat(0x00010100), 0);
  EXPECT_EQ(PngFindOutputFormat(0x06100108), 26);
  EXPECT_EQ(PngFindOutputFormat(0x06080100), -1);
  // The end mark stands just behind the last row, but looking it up must not yield a row.
  EXPECT_EQ(PngFindOutputFormat(kPngFormatNone), -1);
  EXPECT_EQ(kPngOutputFormatCodes[kPngOutputFormatCount], kPngFormatNone);
}

// The admitted pairs of colour type and bit depth.
struct Pair {
  BYTE colorType, bitDepth;
};
const Pair kAdmittedPairs[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                               {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

TEST(Formats, EveryPairHasOneNativeDefaultRow) {
  std::set<DWORD> codes;
  for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
    // Lookup goes from code to row, so a repeated code would leave its second row out of reach.
    EXPECT_TRUE(codes.insert(kPngOutputFormatCodes[row]).second) << "duplicate row " << row;
    EXPECT_LT(PngFormatConverterIndex(kPngOutputFormatCodes[row]), kPixelConverterCount);
  }
  // Only the pairs whose default needs a converter other than 0. The rest keep the 0 set below:
  // grey at 4 bits expects 0x00040100.
  const struct {
    BYTE colorType, bitDepth, converter;
  } listed[] = {{0, 2, 11}, {0, 16, 6}, {2, 8, 12}, {2, 16, 7}, {3, 2, 11},
                {4, 8, 6},  {4, 16, 10}, {6, 8, 14}, {6, 16, 9}};
  for (const Pair &pair : kAdmittedPairs) {
    DWORD converter = 0;
    for (const auto &entry : listed)
      if (entry.colorType == pair.colorType && entry.bitDepth == pair.bitDepth)
        converter = entry.converter;
    const DWORD expected = PngMakeFormatCode(pair.colorType, pair.bitDepth, 1, converter);
    EXPECT_EQ(PngDefaultFormat(pair.colorType, pair.bitDepth), expected)
        << int(pair.colorType) << "/" << int(pair.bitDepth);
    // A default that is missing from the table would have no bits per pixel to size a bitmap with.
    EXPECT_GE(PngFindOutputFormat(expected), 0) << std::hex << expected;
  }
  EXPECT_EQ(PngDefaultFormat(0, 8), 0x00080100u);
  EXPECT_EQ(PngDefaultFormat(6, 8), 0x0608010Eu);
}

// For every format a whole row of any width fills exactly the bitmap
// stride once raised to 4, so rows step by the stride.
TEST(Formats, ConvertedRowsFitTheStride) {
  for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
    const DWORD code = kPngOutputFormatCodes[row];
    const DWORD bitsPerPixel =
        PngBitsPerPixel(BYTE(PngFormatColorType(code)), BYTE(PngFormatBitDepth(code)));
    for (DWORD width = 1; width <= 19; ++width) {
      DWORD length, stride;
      PngRowLength(width, bitsPerPixel, &length);
      PngRowLength(width, kPngOutputBitsPerPixel[row], &stride);
      stride = (stride + 3) & ~3u;
      ByteList source(length, 0x5A);
      const DWORD written =
          DWORD(Convert(PngFormatConverterIndex(code), source).size());
      // For 0x0608010D at width 5, 20 source bytes become 15, raised to 16; 5 pixels of 24 bits
      // also take 15 bytes, raised to 16.
      EXPECT_EQ((written + 3) & ~3u, stride) << std::hex << code << std::dec << " width " << width;
    }
  }
  // A 5-pixel 2-bit row widens to 4 bytes where 3 would hold the pixels.
  EXPECT_EQ(Convert(11, ByteList(2, 0)).size(), 4u);
}

}  // namespace
