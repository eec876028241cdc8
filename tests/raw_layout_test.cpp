#include "png/raw_layout.h"
#include "tests/support/header_record.h"

#include <gtest/gtest.h>

namespace {

struct RawSizeCase {
  DWORD width, height;
  BYTE colorType, bitDepth, interlace;
  DWORD expected;
};

TEST(RawLayout, RawSizeOfKnownHeaders) {
  const RawSizeCase cases[] = {
      {200, 200, 2, 8, 0, 120200},
      {8, 8, 2, 8, 1, 207},   // passes of 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4
      {1, 1, 0, 8, 1, 2},     // pass 1 only
      {11, 1, 0, 8, 1, 15},   // passes 1, 2, 4, 6
      {3, 200, 2, 8, 1, 2150},
      {1, 9, 4, 16, 1, 45},   // passes 1, 3, 5, 7
      {2, 3, 0, 1, 1, 10},    // passes 1, 5, 6, 7
      {5, 2, 0, 2, 0, 6},     // 10 bits round up to 2 bytes per row
      {1, 1, 6, 16, 0, 9},
  };
  for (const RawSizeCase &c : cases) {
    PngDecoder decoder = HeaderRecord(c.width, c.height, c.colorType, c.bitDepth, c.interlace);
    EXPECT_EQ(PngRawSize(&decoder), c.expected)
        << c.width << "x" << c.height << " type " << int(c.colorType) << " depth "
        << int(c.bitDepth) << " interlace " << int(c.interlace);
  }
}

// Presence, pass width and pass height against a count of the pixels each
// pass really covers, for every small size (the masks apply below 5).
TEST(RawLayout, PassGeometryMatchesPixelCount) {
  for (DWORD width = 1; width <= 20; ++width) {
    for (DWORD height = 1; height <= 20; ++height) {
      const DWORD mask = PngPassMask(width, height);
      for (DWORD pass = 1; pass <= kAdam7PassCount; ++pass) {
        const Adam7Pass &p = kAdam7Passes[pass - 1];
        DWORD columns = 0, rows = 0;
        for (DWORD x = p.xStart; x < width; x += 1u << p.xShift) ++columns;
        for (DWORD y = p.yStart; y < height; y += 1u << p.yShift) ++rows;
        const bool present = columns != 0 && rows != 0;
        ASSERT_EQ((mask >> (pass - 1)) & 1, present ? 1u : 0u)
            << width << "x" << height << " pass " << pass;
        if (!present) continue;
        ASSERT_EQ(PngPassWidth(width, pass), columns) << width << " pass " << pass;
        ASSERT_EQ(PngPassHeight(height, pass), rows) << height << " pass " << pass;
      }
    }
  }
}

TEST(RawLayout, TablesAndRowLength) {
  const BYTE samples[7] = {1, 0, 3, 1, 2, 0, 4};
  for (int type = 0; type < 7; ++type) EXPECT_EQ(kSamplesPerPixel[type], samples[type]);
  EXPECT_EQ(PngBitsPerPixel(6, 16), 64u);
  EXPECT_EQ(PngBitsPerPixel(3, 2), 2u);

  DWORD length = 0;
  ASSERT_TRUE(PngRowLength(5, 2, &length));
  EXPECT_EQ(length, 2u);
  ASSERT_TRUE(PngRowLength(9, 1, &length));
  EXPECT_EQ(length, 2u);
  ASSERT_TRUE(PngRowLength(3, 24, &length));
  EXPECT_EQ(length, 9u);
  ASSERT_TRUE(PngRowLength(0xFFFFFFFFu, 8, &length));
  EXPECT_EQ(length, 0xFFFFFFFFu);
  EXPECT_FALSE(PngRowLength(0x20000000u, 64, &length));
}

// Sizes beyond 32 bits give 0 instead of a wrapped, too small buffer size.
TEST(RawLayout, RawSizeRefusesWhatDoesNotFit) {
  const PngDecoder cases[] = {
      HeaderRecord(0x7FFFFFFF, 1, 6, 16, 0),   // row length alone
      HeaderRecord(0xFFFFFFFF, 1, 0, 8, 0),    // row length plus the filter byte
      HeaderRecord(65536, 65536, 0, 8, 0),     // rows × height
      HeaderRecord(524288, 524288, 0, 8, 1),   // pass rows × pass height: pass 1 alone
      HeaderRecord(65536, 65536, 0, 8, 1),     // each pass fits, their sum does not
      HeaderRecord(30000, 30000, 6, 16, 1),    // the same at 64 bits per pixel
      // Every pass but the second overflows on its own; the second alone
      // fits, so a sum that skipped the overflowing passes would too.
      HeaderRecord(1121, 938955013, 0, 2, 1),
  };
  for (const PngDecoder &decoder : cases) {
    EXPECT_EQ(PngRawSize(&decoder), 0u) << decoder.width << "x" << decoder.height;
  }
  // Just below the limit still counts exactly.
  PngDecoder largest = HeaderRecord(0xFFFFFFFE, 1, 0, 8, 0);
  EXPECT_EQ(PngRawSize(&largest), 0xFFFFFFFFu);
}

}  // namespace
