// Differential tests of the whole decoder against libpng: a generated corpus
// of every admitted colour type and bit depth, plain and Adam7, at awkward
// sizes, under every filter type, several zlib encodings and IDAT splits.
// Each image is decoded by both; the bitmaps of the decoder (default and
// every explicit native format, section and device-bitmap mode, and every
// format of the output table through PngReconstruct) must hold exactly
// what its output formats make of libpng's samples.
//
// The same corpus, on every target and without libpng, also runs through
// the SSE2 and the scalar inner loops, which must give the same bytes, and
// through every form of the inflater's symbol loop and the reference
// inflater, which must give the same bytes and report.
#include <gtest/gtest.h>
#if BREVANE_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/differential_check.h"
#include "png/cpu_features.h"
#include "png/formats.h"
#include "png/png_decoder.h"
#include "tests/support/attach.h"
#include "tests/support/png_builder.h"
#include "tests/support/png_filters.h"
#include "tests/support/png_oracle.h"

namespace {

struct Pair {
  uint8_t colorType, bitDepth;
  const char *name;
};

const Pair kPairs[] = {
    {0, 1, "Grey1"},        {0, 2, "Grey2"},    {0, 4, "Grey4"},    {0, 8, "Grey8"},
    {0, 16, "Grey16"},      {2, 8, "Rgb8"},     {2, 16, "Rgb16"},   {3, 1, "Palette1"},
    {3, 2, "Palette2"},     {3, 4, "Palette4"}, {3, 8, "Palette8"}, {4, 8, "GreyAlpha8"},
    {4, 16, "GreyAlpha16"}, {6, 8, "Rgba8"},    {6, 16, "Rgba16"},
};

int Channels(uint8_t colorType) {
  return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

struct Size {
  uint32_t width, height;
  bool everyFilter;  // false: the mixed-filter variant only
};

// Sizes around the Adam7 pass boundaries (empty passes, passes of one pixel
// or one row) and sub-byte rows ending inside a byte; one larger image for
// back-references far across rows, several deflate blocks and, at 16-bit
// RGBA, more than 65535 bytes of raw data.
const Size kSizes[] = {
    {1, 1, true}, {2, 3, true},  {3, 200, true}, {11, 1, true}, {1, 9, true},     {5, 5, true},
    {8, 8, true}, {13, 7, true}, {33, 17, true}, {4, 12, true}, {131, 67, false},
};

const int kMixedFilters = 5;  // variants 0 to 4: one filter type for all rows
const char *const kFilterNames[] = {"None", "Sub", "Up", "Average", "Paeth", "mixed"};

// A small deterministic generator, so that every image can be rebuilt.
struct Random {
  uint64_t state;
  uint32_t Next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 16);
  }
};

// Packed rows of an image: rows of noise, gradients, constants and copies
// of the row above, so that the compressed stream has literals and matches
// of every length. The unused bits at the end of sub-byte rows are noise.
std::vector<uint8_t> MakeRows(const Pair &pair, uint32_t width, uint32_t height,
                              uint32_t paletteCount, Random &random) {
  const uint32_t bpp = Channels(pair.colorType) * pair.bitDepth;
  const size_t rowBytes = pngtest::PackedRowBytes(width, bpp);
  const uint32_t limit = pair.colorType == 3 ? paletteCount : 1u << pair.bitDepth;
  std::vector<uint8_t> rows(rowBytes * height);
  for (auto &byte : rows) byte = uint8_t(random.Next());
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t *row = &rows[y * rowBytes];
    const uint32_t mode = random.Next() % 10;
    if (mode < 2 && y > 0) {
      // A copy of one of the 40 rows above: matches up to ~32 KiB back.
      const uint32_t back = 1 + random.Next() % (y < 40 ? y : 40);
      memcpy(row, row - back * rowBytes, rowBytes);
      continue;
    }
    const uint32_t base = random.Next(), step = random.Next() % 7 + 1;
    for (uint32_t x = 0; x < width; ++x) {
      uint64_t pixel = 0;
      for (int c = 0; c < Channels(pair.colorType); ++c) {
        uint32_t sample;
        if (mode < 6)
          sample = random.Next();
        else if (mode < 8)
          sample = base + (x + c) * step * (pair.bitDepth == 16 ? 257 : 1);
        else
          sample = base + c;
        pixel = pixel << pair.bitDepth | (sample % limit);
      }
      pngtest::SetPackedPixel(row, x, bpp, pixel);
    }
  }
  return rows;
}

struct ZlibSetting {
  const char *name;
  int level, strategy, windowBits;  // level -1: stored blocks of 7 bytes
};

#if BREVANE_HAVE_ZLIB
const ZlibSetting kZlib[] = {
    {"level 9", 9, Z_DEFAULT_STRATEGY, 15},
    {"level 1", 1, Z_DEFAULT_STRATEGY, 15},
    {"fixed codes", 6, Z_FIXED, 15},
    {"run lengths", 6, Z_RLE, 15},
    {"level 0", 0, Z_DEFAULT_STRATEGY, 15},
    {"Huffman only", 6, Z_HUFFMAN_ONLY, 15},
    {"512-byte window", 6, Z_DEFAULT_STRATEGY, 9},
    {"stored blocks of 7", -1, 0, 0},
};
#else
// Without zlib (the Windows build) the corpus is stored; the paths under
// test lie behind the inflater.
const ZlibSetting kZlib[] = {{"stored blocks of 7", -1, 0, 0}};
#endif

Bytes Compress(const Bytes &raw, const ZlibSetting &setting) {
  if (setting.level < 0) return ZlibStored(raw, 7);
#if !BREVANE_HAVE_ZLIB
  return Bytes();
#else
  z_stream stream{};
  EXPECT_EQ(
      deflateInit2(&stream, setting.level, Z_DEFLATED, setting.windowBits, 8, setting.strategy),
      Z_OK);
  Bytes out(deflateBound(&stream, uLong(raw.size())) + 16);
  stream.next_in = const_cast<Bytef *>(raw.data());
  stream.avail_in = uInt(raw.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
#endif
}

const char *const kSplitNames[] = {
    "one IDAT",
    "empty first IDAT",
    "after the first byte",
    "empty IDATs in the middle",
    "inside the trailer, empty last IDAT",
    "every byte its own IDAT",
    "every 3 bytes, each followed by an empty IDAT",
    "before the last byte",
};
const size_t kSplitCount = sizeof kSplitNames / sizeof kSplitNames[0];

std::vector<size_t> Splits(size_t pattern, size_t n) {
  std::vector<size_t> at;
  switch (pattern) {
    case 1:
      at = {0};
      break;
    case 2:
      at = {1};
      break;
    case 3:
      at = {2, 2, 2, n / 2, n / 2 + 1, n / 2 + 1};
      break;
    case 4:
      at = {n - 3, n};
      break;
    case 5:
      for (size_t i = 1; i < n; ++i) at.push_back(i);
      break;
    case 6:
      for (size_t i = 3; i < n; i += 3) at.insert(at.end(), {i, i});
      break;
    case 7:
      at = {n - 1};
      break;
    default:
      break;
  }
  return at;
}

// One image of the corpus: pair `pairIndex`, size `s`, filter variant
// `variant`, the `image`-th of its pair; its generated rows, its PNG, and a
// description for failure messages.
struct CorpusImage {
  std::vector<uint8_t> rows;
  Bytes png;
  std::string trace;
};

CorpusImage MakeCorpusImage(int pairIndex, int interlace, size_t s, int variant, size_t image) {
  const Pair &pair = kPairs[pairIndex];
  const uint32_t bpp = Channels(pair.colorType) * pair.bitDepth;
  const Size &size = kSizes[s];
  Random random{uint64_t(pairIndex) << 40 | uint64_t(interlace) << 32 | s << 8 | uint64_t(variant)};
  // Encodings and splits rotate with the image and the pair, so that every
  // size meets each of them somewhere in the corpus.
  const size_t turn = image + size_t(pairIndex) * 3 + size_t(interlace);
  const ZlibSetting &zlib = kZlib[turn % (sizeof kZlib / sizeof kZlib[0])];
  const size_t splitPattern = (turn / 8 + turn) % kSplitCount;
  const uint32_t paletteCount =
      image % 2 ? 1u << pair.bitDepth : 1 + random.Next() % (1u << pair.bitDepth);
  CorpusImage out;
  out.trace = std::string(pair.name) + (interlace ? " Adam7 " : " ") + std::to_string(size.width) +
              "x" + std::to_string(size.height) + ", filter " + kFilterNames[variant] + ", zlib " +
              zlib.name + ", " + kSplitNames[splitPattern] +
              (variant % 2 == 1 && interlace ? ", pass rows padded with ones" : "") +
              (pair.colorType == 3 ? ", " + std::to_string(paletteCount) + " colours" : "");
  out.rows = MakeRows(pair, size.width, size.height, paletteCount, random);
  const Bytes raw = pngtest::FilterImage(
      out.rows, size.width, size.height, bpp, interlace,
      [&](size_t n) { return variant < kMixedFilters ? variant : int((n * 3 + s) % 5); },
      variant % 2 == 1);
  const Bytes zlibStream = Compress(raw, zlib);
  PngBuilder builder;
  builder.Signature().Ihdr(size.width, size.height, pair.bitDepth, pair.colorType,
                           uint8_t(interlace));
  if (pair.colorType == 3) {
    Bytes plte(3 * paletteCount);
    for (auto &byte : plte) byte = uint8_t(random.Next());
    builder.Plte(plte);
  }
  out.png = builder.Idat(zlibStream, Splits(splitPattern, zlibStream.size())).Iend().bytes;
  return out;
}

// Every image of a pair's corpus, in order.
template <typename Visit>
void ForEachCorpusImage(int pairIndex, int interlace, Visit visit) {
  size_t image = 0;
  for (size_t s = 0; s < sizeof kSizes / sizeof kSizes[0]; ++s)
    for (int variant = kSizes[s].everyFilter ? 0 : kMixedFilters; variant <= kMixedFilters;
         ++variant, ++image)
      visit(MakeCorpusImage(pairIndex, interlace, s, variant, image), variant);
}

std::string PairName(const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
  return std::string(kPairs[std::get<0>(info.param)].name) +
         (std::get<1>(info.param) ? "_Adam7" : "_Plain");
}

#define CORPUS_PAIRS                                                             \
  ::testing::Combine(::testing::Range(0, int(sizeof kPairs / sizeof kPairs[0])), \
                     ::testing::Values(0, 1))

// The image through PngReconstruct in every format of its colour type and
// bit depth, into destinations of exactly their size, one after another.
Bytes ReconstructAllFormats(PngDecoder *decoder) {
  Bytes all;
  for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
    const DWORD code = kPngOutputFormatCodes[row];
    if (PngFormatColorType(code) != decoder->colorType ||
        PngFormatBitDepth(code) != decoder->bitDepth)
      continue;
    const size_t stride =
        ((size_t(decoder->width) * kPngOutputBitsPerPixel[row] + 7) / 8 + 3) & ~size_t(3);
    Bytes destination(stride * decoder->height, 0xA5);
    EXPECT_EQ(PngReconstruct(decoder, destination.data(), code), 1u) << std::hex << code;
    all.insert(all.end(), destination.begin(), destination.end());
  }
  return all;
}

class FastAndScalarPaths : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void TearDown() override { PngCpuForceScalar(0); }
};

// The SSE2 filters and converters (where the processor has them) against
// the scalar loops, byte for byte on the whole corpus; and every form of
// the inflater's symbol loop against the reference inflater.
TEST_P(FastAndScalarPaths, GiveTheSameBytes) {
  ForEachCorpusImage(
      std::get<0>(GetParam()), std::get<1>(GetParam()), [](const CorpusImage &image, int) {
        SCOPED_TRACE(image.trace);
        PngDecoder decoder{};
        ASSERT_EQ(AttachAndDecode(&decoder, image.png), 1u) << PngErrorName(decoder.error);
        EXPECT_EQ(CompareFormsWithReference(decoder), "");
        PngCpuForceScalar(0);
        const Bytes fast = ReconstructAllFormats(&decoder);
        PngCpuForceScalar(1);
        const Bytes scalar = ReconstructAllFormats(&decoder);
        PngCpuForceScalar(0);
        EXPECT_TRUE(fast == scalar);
        PngRelease(&decoder);
      });
}

INSTANTIATE_TEST_SUITE_P(AllPairs, FastAndScalarPaths, CORPUS_PAIRS, PairName);

#if BREVANE_HAVE_LIBPNG

using pngtest::OracleImage;

class Differential : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Differential, EverySizeFilterAndSplitMatchesLibpng) {
  const Pair &pair = kPairs[std::get<0>(GetParam())];
  const uint32_t bpp = Channels(pair.colorType) * pair.bitDepth;
  const uint32_t defaultFormat = pngtest::DefaultFormatOfPair(pair.colorType, pair.bitDepth);
  ForEachCorpusImage(
      std::get<0>(GetParam()), std::get<1>(GetParam()),
      [&](const CorpusImage &corpus, int variant) {
        SCOPED_TRACE(corpus.trace);
        const Bytes &png = corpus.png;
        const std::vector<uint8_t> &rows = corpus.rows;
        OracleImage reference;
        std::string message;
        if (!pngtest::ReadWithLibpng(png, &reference, &message)) {
          ADD_FAILURE() << "libpng refused the generated image: " << message;
          return;
        }
        // The generator and libpng agree on the samples before the decoder is
        // judged against them.
        const size_t rowBytes = pngtest::PackedRowBytes(reference.width, bpp);
        bool generated =
            reference.rowBytes == rowBytes && rows.size() == rowBytes * reference.height;
        for (uint32_t y = 0; y < reference.height && generated; ++y)
          for (uint32_t x = 0; x < reference.width && generated; ++x)
            generated = pngtest::GetPackedPixel(&rows[y * rowBytes], x, bpp) ==
                        pngtest::GetPackedPixel(&reference.rows[y * rowBytes], x, bpp);
        EXPECT_TRUE(generated) << "libpng reads other samples than were generated";

        PngDecoder decoder{};
        if (AttachAndDecode(&decoder, png) != 1) {
          ADD_FAILURE() << "decode failed: " << PngErrorName(decoder.error);
          PngRelease(&decoder);
          return;
        }
        EXPECT_TRUE(pngtest::SectionMatches(&decoder, reference, 0xFFFFFFFFu));
        for (uint32_t code : pngtest::FormatsOfPair(pair.colorType, pair.bitDepth))
          if (pngtest::IsNativeFormat(code)) {
            EXPECT_TRUE(pngtest::SectionMatches(&decoder, reference, code));
          }
        if (variant == kMixedFilters) {
          EXPECT_TRUE(pngtest::DeviceBitmapMatches(&decoder, reference, defaultFormat));
          for (uint32_t code : pngtest::FormatsOfPair(pair.colorType, pair.bitDepth))
            EXPECT_TRUE(pngtest::ReconstructMatches(&decoder, reference, code));
        }
        PngRelease(&decoder);
      });
}

INSTANTIATE_TEST_SUITE_P(AllPairs, Differential, CORPUS_PAIRS, PairName);

#endif  // BREVANE_HAVE_LIBPNG

}  // namespace
