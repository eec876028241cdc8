#include "png/cpu_features.h"
#include "png/reconstruct.h"

#include "png/converters.h"
#include "png/formats.h"
#include "png/pass_scatter.h"
#include "png/raw_layout.h"
#include "tests/support/header_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

namespace {

using ByteList = std::vector<BYTE>;

// A small deterministic generator, so failures reproduce.
struct Noise {
  DWORD state;
  BYTE Next() {
    state = state * 1103515245u + 12345u;
    return BYTE(state >> 16);
  }
};

// The textbook predictor, written independently of the decoder's.
int ReferencePaeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Encodes one row with filter `type` against `previous` (empty: none).
ByteList FilterRow(int type, const ByteList &row, const ByteList &previous, DWORD distance) {
  ByteList out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= distance ? row[i - distance] : 0;
    const int b = previous.empty() ? 0 : previous[i];
    const int c = previous.empty() || i < distance ? 0 : previous[i - distance];
    int predictor = 0;
    switch (type) {
      case 1: predictor = a; break;
      case 2: predictor = b; break;
      case 3: predictor = (a + b) / 2; break;
      case 4: predictor = ReferencePaeth(a, b, c); break;
      default: break;
    }
    out[i] = BYTE(row[i] - predictor);
  }
  return out;
}

// Appends the raw rows (filter byte + filtered bytes) of `rows`, cycling
// through the filter types from `firstType`.
void AppendFiltered(ByteList &raw, const std::vector<ByteList> &rows, DWORD distance,
                    int firstType) {
  for (size_t r = 0; r < rows.size(); ++r) {
    const int type = int((firstType + r * 3) % 5);
    raw.push_back(BYTE(type));
    const ByteList filtered = FilterRow(type, rows[r], r == 0 ? ByteList() : rows[r - 1], distance);
    raw.insert(raw.end(), filtered.begin(), filtered.end());
  }
}

// Pixel x of a packed row of `bits` per pixel (below 8: leftmost in the
// high bits), as up to 8 bytes.
unsigned long long GetPixel(const BYTE *row, DWORD x, DWORD bits) {
  if (bits < 8) {
    const DWORD bit = x * bits;
    return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
  }
  unsigned long long value = 0;
  for (DWORD k = 0; k < bits / 8; ++k) value = value << 8 | row[x * (bits / 8) + k];
  return value;
}

void SetPixel(BYTE *row, DWORD x, DWORD bits, unsigned long long value) {
  if (bits < 8) {
    const DWORD bit = x * bits;
    const DWORD shift = 8 - bits - (bit & 7);
    row[bit >> 3] = BYTE((row[bit >> 3] & ~(((1u << bits) - 1) << shift)) | (value << shift));
    return;
  }
  for (DWORD k = bits / 8; k-- > 0; value >>= 8) row[x * (bits / 8) + k] = BYTE(value);
}

// A decoder in state DECODED made by hand around raw data in a heap block.
struct HandDecoder {
  PngDecoder decoder{};
  HandDecoder(DWORD width, DWORD height, BYTE colorType, BYTE bitDepth, BYTE interlace,
              const ByteList &raw) {
    decoder.width = width;
    decoder.height = height;
    decoder.colorType = colorType;
    decoder.bitDepth = bitDepth;
    decoder.interlace = interlace;
    BYTE *block = static_cast<BYTE *>(MemAlloc(DWORD(raw.size())));
    for (size_t i = 0; i < raw.size(); ++i) block[i] = raw[i];
    decoder.raw = block;
    decoder.rawSize = DWORD(raw.size());
    decoder.state = PNG_STATE_DECODED;
  }
  ~HandDecoder() { MemFree(decoder.raw); }
};

const BYTE kGuard = 0xA5;

// Destination of `height` rows of `stride` bytes, pre-set to a marker, with
// guard bytes after it.
struct Destination {
  DWORD stride, height;
  ByteList bytes;
  Destination(DWORD strideBytes, DWORD rows, BYTE fill = 0xCC)
      : stride(strideBytes), height(rows), bytes(size_t(strideBytes) * rows + 32, fill) {
    for (size_t i = size_t(stride) * height; i < bytes.size(); ++i) bytes[i] = kGuard;
  }
  BYTE *Row(DWORD y) { return bytes.data() + size_t(y) * stride; }
  bool GuardIntact() const {
    for (size_t i = size_t(stride) * height; i < bytes.size(); ++i)
      if (bytes[i] != kGuard) return false;
    return true;
  }
};

DWORD StrideOf(DWORD width, DWORD bits) {
  DWORD length;
  PngRowLength(width, bits, &length);
  return (length + 3) & ~3u;
}

TEST(Unfilter, PaethTiesAndAverageWithoutWrap) {
  // Row of two bytes at distance 1: byte 1 sees a = byte 0, b and c from
  // the previous row {c, b}.
  struct Case {
    BYTE a, b, c, predictor;
  } cases[] = {{50, 50, 40, 50}, {0, 30, 10, 30}, {10, 30, 20, 20}, {7, 7, 7, 7}};
  for (const Case &t : cases) {
    const BYTE previous[2] = {t.c, t.b};
    const BYTE filtered[2] = {BYTE(t.a - t.c), 0};  // byte 0: a - b0 where b0 = c
    BYTE out[2] = {};
    ASSERT_TRUE(PngUnfilterRow(kPngFilterPaeth, 1, filtered, previous, out, 2));
    EXPECT_EQ(out[0], t.a);
    EXPECT_EQ(out[1], t.predictor) << int(t.a) << " " << int(t.b) << " " << int(t.c);
  }
  const BYTE previous[2] = {0, 100};
  const BYTE filtered[2] = {200, 0};
  BYTE out[2] = {};
  ASSERT_TRUE(PngUnfilterRow(kPngFilterAverage, 1, filtered, previous, out, 2));
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[1], 150);
}

// The vector form every processor these tests run on offers for the build's
// target: SSE2 on x86 (any since 2003), SIMD128 in a module built for it.
#if defined(__i386__) || defined(__x86_64__)
const DWORD kTargetForm = kPngFormSse2;
#elif defined(__wasm_simd128__)
const DWORD kTargetForm = kPngFormSimd128;
#else
const DWORD kTargetForm = kPngFormScalar;
#endif

// The vector loops are taken for 3- and 4-byte pixels and converters 0, 12
// and 14, in the target's form, and never while the scalar loops are asked
// for; the tables below run both.
TEST(VectorForms, TakenWhereTheTargetHasThem) {
  std::printf("vector form of this build on this processor: %s\n", PngFormName(kTargetForm));
  for (DWORD scalar : {0u, 1u}) {
    PngCpuForceScalar(scalar);
    const DWORD vector = scalar ? kPngFormScalar : kTargetForm;
    for (DWORD distance = 1; distance <= 8; ++distance)
      EXPECT_STREQ(PngFormName(PngUnfilterForm(distance)),
                   PngFormName(distance == 3 || distance == 4 ? vector : kPngFormScalar))
          << "distance " << distance;
    for (DWORD index = 0; index < kPixelConverterCount; ++index)
      EXPECT_STREQ(PngFormName(PngConverterForm(index)),
                   PngFormName(index == 0 || index == 12 || index == 14 ? vector : kPngFormScalar))
          << "converter " << index;
  }
  PngCpuForceScalar(0);
}

// Every filter at every distance against the reference encoder, rows from
// shorter than the distance to long ones (long enough for Average's steps
// of four pixels, with single pixels and bytes after them), first rows
// against zeros; through the vector loops (3- and 4-byte pixels) and the
// scalar ones. The buffers are exactly the row's size, so a load or store
// past it is caught.
TEST(Unfilter, AllFiltersAllDistancesRoundTrip) {
  for (DWORD scalar : {0u, 1u}) {
    PngCpuForceScalar(scalar);
    Noise noise{7};
    const DWORD distances[] = {1, 2, 3, 4, 6, 8};
    for (DWORD distance : distances) {
      SCOPED_TRACE(std::string(PngFormName(PngUnfilterForm(distance))) + " loops");
      for (DWORD length : {1u, 3u, 4u, 5u, 8u, 15u, 16u, 37u, 100u}) {
        ByteList previous(length), row(length);
        for (auto &b : previous) b = noise.Next();
        for (auto &b : row) b = noise.Next();
        for (int type = 0; type <= 4; ++type) {
          for (bool first : {true, false}) {
            const ByteList against = first ? ByteList() : previous;
            const ByteList filtered = FilterRow(type, row, against, distance);
            const ByteList zeros(length, 0);
            ByteList out(length, 0xEE);
            ASSERT_TRUE(PngUnfilterRow(DWORD(type), distance, filtered.data(),
                                       first ? zeros.data() : previous.data(), out.data(), length));
            EXPECT_EQ(out, row) << "type " << type << " distance " << distance << " length "
                                << length << (first ? " first row" : "");
          }
        }
      }
    }
  }
  PngCpuForceScalar(0);
}

struct FormatCase {
  BYTE colorType, bitDepth;
  DWORD format;
};

// Non-interlaced images of every pixel size, with all filter types mixed
// (type-0 rows between filtered ones), copied out by converter 0.
TEST(Reconstruct, MixedFiltersGiveTheOriginalRows) {
  const FormatCase pairs[] = {{0, 1, 0}, {0, 4, 0}, {0, 8, 0}, {4, 8, 0}, {2, 8, 0},
                              {6, 8, 0}, {2, 16, 0}, {6, 16, 0}};
  Noise noise{11};
  for (const FormatCase &pair : pairs) {
    const DWORD width = 13, height = 11;
    const DWORD bits = PngBitsPerPixel(pair.colorType, pair.bitDepth);
    DWORD length;
    PngRowLength(width, bits, &length);
    std::vector<ByteList> rows(height, ByteList(length));
    for (auto &row : rows)
      for (auto &b : row) b = noise.Next();
    ByteList raw;
    AppendFiltered(raw, rows, PngFilterDistance(bits), 0);
    HandDecoder hand(width, height, pair.colorType, pair.bitDepth, 0, raw);
    const DWORD stride = (length + 3) & ~3u;
    for (int run = 0; run < 2; ++run) {  // a second run gives the same rows
      Destination destination(stride, height);
      ASSERT_EQ(PngReconstruct(&hand.decoder, destination.Row(0), pair.format), 1u);
      for (DWORD y = 0; y < height; ++y)
        EXPECT_EQ(ByteList(destination.Row(y), destination.Row(y) + length), rows[y])
            << "bits " << bits << " row " << y;
      EXPECT_TRUE(destination.GuardIntact());
    }
    // The raw data is only read, type-0 rows included.
    EXPECT_EQ(ByteList(hand.decoder.raw, hand.decoder.raw + raw.size()), raw);
  }
}

TEST(Reconstruct, RowsStepByTheRoundedConverterOutput) {
  // 5-pixel 2-bit grey widened to 4 bits: 4 bytes written, rows 4 apart.
  const ByteList raw = {0, 0xE4, 0xC0, 0, 0x1B, 0x40};
  HandDecoder hand(5, 2, 0, 2, 0, raw);
  Destination destination(4, 2);
  ASSERT_EQ(PngReconstruct(&hand.decoder, destination.Row(0), 0x0002010B), 1u);
  const ByteList expected = {0x32, 0x10, 0x30, 0x00, 0x01, 0x23, 0x10, 0x00};
  EXPECT_EQ(ByteList(destination.bytes.begin(), destination.bytes.begin() + 8), expected);
  EXPECT_TRUE(destination.GuardIntact());
}

TEST(Reconstruct, BadFilterTypeStopsAtItsRow) {
  for (BYTE badType : {BYTE(5), BYTE(132), BYTE(255)}) {
    for (BYTE interlace : {BYTE(0), BYTE(1)}) {
      // 8x4 8-bit grey; the second raw row carries the bad type.
      const DWORD width = 8, height = 4;
      PngDecoder header = HeaderRecord(width, height, 0, 8, interlace);
      ByteList raw(PngRawSize(&header), 0x11);
      raw[0] = 0;
      const DWORD firstRowLength = interlace ? 1 : width;
      raw[1 + firstRowLength] = badType;
      HandDecoder hand(width, height, 0, 8, interlace, raw);
      Destination destination(width, height);
      EXPECT_EQ(PngReconstruct(&hand.decoder, destination.Row(0), 0x00080100), 0u)
          << int(badType) << " interlace " << int(interlace);
      // The row before was written; nothing after the bad one.
      EXPECT_EQ(destination.Row(0)[0], 0x11);
      EXPECT_EQ(destination.Row(1)[0], 0xCC);
      EXPECT_EQ(destination.Row(3)[7], 0xCC);
      EXPECT_EQ(hand.decoder.error, DWORD(PNG_OK));
      EXPECT_TRUE(destination.GuardIntact());
    }
  }
}

TEST(Reconstruct, FormatsThatNameNoConverterOrRowFail) {
  const ByteList raw(3 * 9, 0);
  HandDecoder flat(8, 3, 0, 8, 0, raw);
  Destination destination(8, 3);
  EXPECT_EQ(PngReconstruct(&flat.decoder, destination.Row(0), 0x0008010F), 0u);
  EXPECT_EQ(PngReconstruct(&flat.decoder, destination.Row(0), 0x000801FF), 0u);

  PngDecoder header = HeaderRecord(8, 3, 0, 8, 1);
  HandDecoder interlaced(8, 3, 0, 8, 1, ByteList(PngRawSize(&header), 0));
  // Not a row of the table, or a row of another pair: destination untouched.
  for (DWORD format : {0x00080000u, 0x0208010Cu}) {
    EXPECT_EQ(PngReconstruct(&interlaced.decoder, destination.Row(0), format), 0u);
    EXPECT_EQ(destination.bytes, Destination(8, 3).bytes);
  }
}

// The pixels of a 2x3 1-bit Adam7 image come from passes 1, 5, 6 and 7 and
// land by OR in a destination cleared first.
TEST(Reconstruct, Adam7TwoByThreeOneBit) {
  const ByteList raw = {0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0xC0};
  HandDecoder hand(2, 3, 0, 1, 1, raw);
  Destination destination(4, 3, 0xFF);
  ASSERT_EQ(PngReconstruct(&hand.decoder, destination.Row(0), 0x00010100), 1u);
  const ByteList expected = {0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0xC0, 0, 0, 0};
  EXPECT_EQ(ByteList(destination.bytes.begin(), destination.bytes.begin() + 12), expected);
  EXPECT_TRUE(destination.GuardIntact());
}

// Builds the Adam7 raw data of a packed image: the pixels of each present
// pass, packed at `bits` per pixel with random padding bits, then filtered.
ByteList InterlaceImage(const std::vector<ByteList> &image, DWORD width, DWORD height, DWORD bits,
                        Noise &noise) {
  ByteList raw;
  const DWORD mask = PngPassMask(width, height);
  for (DWORD pass = 1; pass <= 7; ++pass) {
    if (!(mask >> (pass - 1) & 1)) continue;
    const Adam7Pass &p = kAdam7Passes[pass - 1];
    const DWORD passWidth = PngPassWidth(width, pass), passHeight = PngPassHeight(height, pass);
    DWORD length;
    PngRowLength(passWidth, bits, &length);
    std::vector<ByteList> rows;
    for (DWORD r = 0; r < passHeight; ++r) {
      ByteList row(length);
      for (auto &b : row) b = noise.Next();  // padding bits stay random
      const ByteList &source = image[p.yStart + (r << p.yShift)];
      for (DWORD i = 0; i < passWidth; ++i)
        SetPixel(row.data(), i, bits, GetPixel(source.data(), p.xStart + (i << p.xShift), bits));
      rows.push_back(row);
    }
    AppendFiltered(raw, rows, PngFilterDistance(bits), int(pass));
  }
  return raw;
}

// Adam7 output against the non-interlaced output of the same pixels, for
// every scatter member, every small size (pass masks) and long thin images.
TEST(Reconstruct, Adam7MatchesTheSameImageNotInterlaced) {
  const FormatCase formats[] = {
      {0, 1, 0x00010100},  {0, 2, 0x00020000},  {0, 2, 0x0002010B},  {0, 4, 0x00040100},
      {3, 4, 0x03040100},  {0, 8, 0x00080100},  {0, 16, 0x00100001}, {4, 8, 0x04080106},
      {2, 8, 0x0208010C},  {2, 16, 0x02100107}, {6, 8, 0x0608010E},  {6, 8, 0x0608010D},
      {6, 16, 0x06100004}, {6, 16, 0x06100109},
  };
  struct Size {
    DWORD width, height;
  };
  std::vector<Size> sizes;
  for (DWORD w = 1; w <= 9; ++w)
    for (DWORD h = 1; h <= 9; ++h) sizes.push_back({w, h});
  sizes.push_back({3, 200});
  sizes.push_back({37, 11});
  Noise noise{3};
  for (const FormatCase &format : formats) {
    const DWORD bits = PngBitsPerPixel(format.colorType, format.bitDepth);
    const DWORD outputBits = kPngOutputBitsPerPixel[PngFindOutputFormat(format.format)];
    for (const Size &size : sizes) {
      DWORD length;
      PngRowLength(size.width, bits, &length);
      std::vector<ByteList> image(size.height, ByteList(length));
      for (auto &row : image) {
        for (auto &b : row) b = noise.Next();
        // Clear the padding bits of the last byte, which the plain image
        // would carry into the bitmap.
        const DWORD used = (size.width * bits) & 7;
        if (used != 0) row.back() &= BYTE(0xFF << (8 - used));
      }
      ByteList flatRaw;
      AppendFiltered(flatRaw, image, PngFilterDistance(bits), 2);
      HandDecoder flat(size.width, size.height, format.colorType, format.bitDepth, 0, flatRaw);
      HandDecoder interlaced(size.width, size.height, format.colorType, format.bitDepth, 1,
                             InterlaceImage(image, size.width, size.height, bits, noise));
      const DWORD stride = StrideOf(size.width, outputBits);
      Destination expected(stride, size.height), actual(stride, size.height);
      ASSERT_EQ(PngReconstruct(&flat.decoder, expected.Row(0), format.format), 1u);
      ASSERT_EQ(PngReconstruct(&interlaced.decoder, actual.Row(0), format.format), 1u)
          << std::hex << format.format;
      for (DWORD y = 0; y < size.height; ++y)
        for (DWORD x = 0; x < size.width; ++x)
          ASSERT_EQ(GetPixel(actual.Row(y), x, outputBits),
                    GetPixel(expected.Row(y), x, outputBits))
              << std::hex << format.format << std::dec << " " << size.width << "x"
              << size.height << " at " << x << "," << y;
      EXPECT_TRUE(actual.GuardIntact()) << std::hex << format.format;
    }
  }
}

// Placement of the sub-byte members, pixel by pixel: each pass row of all
// ones must set exactly its pass's columns.
TEST(PassScatter, SubByteMembersSetTheirPassColumns) {
  for (DWORD bits : {1u, 2u, 4u}) {
    for (DWORD pass = 1; pass <= 7; ++pass) {
      const DWORD width = 24, stride = StrideOf(width, bits);
      const Adam7Pass &p = kAdam7Passes[pass - 1];
      DWORD length;
      PngRowLength(PngPassWidth(width, pass), bits, &length);
      const ByteList passRow(length, 0xFF);
      ByteList destination(stride + 8, 0);
      PngChoosePassScatter(bits)(passRow.data(), length, destination.data(), pass, bits, stride);
      for (DWORD x = 0; x < width; ++x) {
        const bool mine = x >= p.xStart && ((x - p.xStart) & ((1u << p.xShift) - 1)) == 0;
        EXPECT_EQ(GetPixel(destination.data(), x, bits), mine ? (1u << bits) - 1 : 0u)
            << bits << " bits, pass " << pass << ", column " << x;
      }
      for (DWORD i = stride; i < destination.size(); ++i) EXPECT_EQ(destination[i], 0);
    }
  }
}

// Trailing pixels of the last source byte fall past the image width but
// never at or past the stride.
TEST(PassScatter, NeverWritesAtOrPastTheStride) {
  for (DWORD bits : {1u, 2u, 4u, 8u, 24u}) {
    for (DWORD pass = 1; pass <= 7; ++pass) {
      for (DWORD width = 1; width <= 40; ++width) {
        if (width <= kAdam7Passes[pass - 1].xStart) continue;
        const DWORD stride = StrideOf(width, bits);
        DWORD length;
        PngRowLength(PngPassWidth(width, pass), bits, &length);
        const ByteList passRow(length + 4, 0xFF);  // more than the pass holds
        ByteList destination(stride + 16, 0);
        PngChoosePassScatter(bits)(passRow.data(), DWORD(passRow.size()), destination.data(),
                                   pass, bits, stride);
        for (DWORD i = stride; i < destination.size(); ++i)
          ASSERT_EQ(destination[i], 0) << bits << " bits, pass " << pass << ", width " << width;
      }
    }
  }
}

#ifndef _WIN32
TEST(Reconstruct, RefusedBuffersRecordNoMemory) {
  PngDecoder header{};
  header.width = 8;
  header.height = 8;
  header.bitDepth = 8;
  for (BYTE interlace : {BYTE(0), BYTE(1)}) {
    header.interlace = interlace;
    HandDecoder hand(8, 8, 0, 8, interlace, ByteList(PngRawSize(&header), 0));
    // Allocation 1 is the row buffers, 2 the pass row buffer.
    for (unsigned failing = 1; failing <= (interlace ? 2u : 1u); ++failing) {
      Destination destination(8, 8);
      const unsigned blocks = PlatformOutstandingBlocks();
      hand.decoder.error = PNG_OK;
      PlatformFailAllocationAt(failing);
      EXPECT_EQ(PngReconstruct(&hand.decoder, destination.Row(0), 0x00080100), 0u);
      PlatformFailAllocationAt(0);
      EXPECT_EQ(hand.decoder.error, DWORD(PNG_ERR_NOMEM));
      EXPECT_EQ(PlatformOutstandingBlocks(), blocks);
      EXPECT_EQ(destination.bytes, Destination(8, 8).bytes);
    }
  }
}
#endif

}  // namespace
