// The differential fuzz target's own rules: the PNG that libpng is given
// (the decoder's IDAT run, FCHECK made right, nothing but IHDR, PLTE, IDAT
// and IEND), libpng read as leniently as this decoder reads, and a
// comparison that does find a difference when there is one.
#if BREVANE_HAVE_LIBPNG && !defined(_WIN32)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/differential_check.h"
#include "fuzz/reference_png.h"
#include "png/inflate/inflate.h"
#include "tests/support/attach.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"
#include "tools/skintool/file_io.h"

namespace {

// Grey 8-bit rows of `width` bytes after filter type 0, values of the row
// and column.
Bytes GreyRows(uint32_t width, uint32_t height) {
  Bytes raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) raw.push_back(uint8_t(x * 7 + y * 31));
  }
  return raw;
}

Bytes Head(uint32_t width, uint32_t height, uint8_t bitDepth = 8, uint8_t colorType = 0) {
  PngBuilder png;
  png.Signature().Ihdr(width, height, bitDepth, colorType);
  return png.bytes;
}

Bytes Concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReferencePng, TakesTheIdatRunAsTheDecoderReadsIt) {
  const Bytes stream = ZlibStored(GreyRows(5, 4));
  const Bytes front(stream.begin(), stream.begin() + 9);
  const Bytes back(stream.begin() + 9, stream.end());
  auto idat = [](const char *type, const Bytes &data) { return PngBuilder().Chunk(type, data).bytes; };
  const Bytes iend = PngBuilder().Iend().bytes;
  Bytes noCrc = idat("IDAT", back);
  noCrc.resize(noCrc.size() - 4);
  const struct {
    const char *name;
    Bytes png;
    Bytes expected;
  } kCases[] = {
      {"split, empty chunks among them",
       Concat(Head(5, 4), PngBuilder().Idat(stream, {0, 3, 3, 9, 20}).Iend().bytes), stream},
      {"a chunk of another type ends the run",
       Concat(Head(5, 4), Concat(idat("IDAT", front), Concat(idat("tEXt", Bytes{'a'}),
                                                              Concat(idat("IDAT", back), iend)))),
       front},
      {"the type compared exactly", Concat(Head(5, 4), Concat(idat("IDAT", front), Concat(idat("iDAT", back), iend))),
       front},
      {"a last chunk cut off", Concat(Head(5, 4), Concat(idat("IDAT", front),
                                                         PngBuilder().ChunkWithLength("IDAT", 4000, back).bytes)),
       front},
      {"a last chunk without its CRC", Concat(Head(5, 4), Concat(idat("IDAT", front), noCrc)), front},
  };
  for (const auto &c : kCases) {
    PngDecoder d;
    PngInit(&d);
    ASSERT_TRUE(AttachPngBytes(&d, c.png)) << c.name << ": " << PngErrorName(d.error);
    EXPECT_EQ(IdatRunData(d), c.expected) << c.name;
    PngRelease(&d);
  }
}

// Streams this decoder reads and zlib, as libpng sets it up by default,
// would refuse or read otherwise: libpng must read them too and agree;
// streams only this decoder reads are not compared.
TEST(DifferentialCheck, ReadsStreamsAsTheDecoderDoesAndComparesWhereBothRead) {
  const Bytes raw = GreyRows(99, 4);
  auto png = [&](const Bytes &zlib, const Bytes &extraChunk = {}) {
    return Concat(Concat(Head(99, 4), extraChunk), PngBuilder().Idat(zlib).Iend().bytes);
  };
  Bytes badFcheck = ZlibStored(raw);
  badFcheck[1] = 0x00;
  Bytes badAdler = ZlibStored(raw);
  badAdler.back() ^= 0xFF;
  // A window of 256 bytes (CINFO 0) and a match 300 bytes back.
  DeflateWriter farMatch;
  farMatch.Header(0x08, 0x1D).Fixed(true);
  for (size_t i = 0; i < 300; ++i) farMatch.Literal(raw[i]);
  farMatch.Match(100, 300).End().Adler();
  Bytes overlong = raw;
  overlong.push_back(0);
  // Ends early inside a final fixed-code block: the rest decodes from zero bits.
  DeflateWriter early;
  early.Header().Fixed(true).Literal(0).Literal(1);

  Bytes palette = Concat(Head(3, 2, 8, 3), PngBuilder().Plte({10, 20, 30, 40, 50, 60}).bytes);
  palette = Concat(palette, PngBuilder().Idat(ZlibStored({0, 0, 1, 3, 0, 2, 1, 0})).Iend().bytes);

  Bytes icons;
  ReadWholeFile(std::string(BREVANE_SOURCE_DIR) + "/skin/icons.png", icons);
  const struct {
    const char *name;
    Bytes png;
    bool compared;
  } kCases[] = {
      {"a skin image", icons, true},
      {"wrong FCHECK bits", png(badFcheck), true},
      {"a wrong Adler-32", png(badAdler), true},
      {"a match farther back than CINFO's window", png(farMatch.Finish()), true},
      {"a tRNS chunk", png(ZlibStored(raw), PngBuilder().Chunk("tRNS", {0, 7}).bytes), true},
      {"indices past the palette", palette, true},
      {"a stream longer than the image", png(ZlibStored(overlong)), false},
      {"data ending early in a final fixed-code block", png(early.Finish()), false},
  };
  for (const auto &c : kCases) {
    DifferentialResult result = RunDifferential(c.png.data(), c.png.size());
    EXPECT_EQ(result.compared, c.compared) << c.name;
    EXPECT_EQ(result.problem, "") << c.name;
  }
}

// The inflater's report against zlib: agreeing on a skin image, and each
// field that zlib also knows, put wrong, is a problem.
TEST(DifferentialCheck, FindsAReportThatDisagreesWithZlib) {
  Bytes icons;
  ASSERT_TRUE(ReadWholeFile(std::string(BREVANE_SOURCE_DIR) + "/skin/icons.png", icons));
  PngDecoder d;
  PngInit(&d);
  ASSERT_EQ(AttachPngBytes(&d, icons), 1u);
  InflateReport report;
  ASSERT_EQ(PngDecodeReport(&d, &report), 1u);
  EXPECT_EQ(CompareInflateWithZlib(d, 1, report), "");
  const struct {
    const char *name;
    void (*spoil)(InflateReport *);
  } kSpoiled[] = {
      {"stream end", [](InflateReport *r) { r->streamEnd -= 1; }},
      {"bytes written", [](InflateReport *r) { r->written -= 1; }},
      {"trailer", [](InflateReport *r) { r->trailer ^= 1; }},
      {"data size", [](InflateReport *r) { r->dataSize += 1; }},
      {"data ended", [](InflateReport *r) { r->dataEnded = 1; }},
      {"fault", [](InflateReport *r) { r->fault = INFLATE_FAULT_INVALID_CODE; }},
  };
  for (const auto &c : kSpoiled) {
    InflateReport spoiled = report;
    c.spoil(&spoiled);
    EXPECT_NE(CompareInflateWithZlib(d, 1, spoiled), "") << c.name;
  }
  EXPECT_NE(CompareInflateWithZlib(d, 0, report), "") << "refused";
  PngRelease(&d);
}

TEST(DifferentialCheck, FindsAPixelThatDiffers) {
  const Bytes png = Concat(Head(5, 4), PngBuilder().Idat(ZlibStored(GreyRows(5, 4))).Iend().bytes);
  PngDecoder d;
  ASSERT_TRUE(AttachAndDecode(&d, png));
  EXPECT_EQ(CompareWithLibpng(&d).problem, "");
  d.raw[8] ^= 0x40;  // row 1, pixel 1
  const DifferentialResult result = CompareWithLibpng(&d);
  EXPECT_TRUE(result.compared);
  EXPECT_NE(result.problem.find("pixel (1, 1)"), std::string::npos) << result.problem;
  PngRelease(&d);
}

}  // namespace

#endif

#if BREVANE_HAVE_ZLIB && !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/attach.h"
#include "tests/support/png_builder.h"
#include "tools/skintool/file_io.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed);

// libFuzzer's byte mutations are not linked here: this one changes nothing,
// so every output that differs from its input is a structural mutation.
extern "C" size_t LLVMFuzzerMutate(uint8_t *, size_t size, size_t) { return size; }

namespace {

uint32_t BigEndian(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Every whole chunk after the signature has the right CRC.
bool CrcsRight(const Bytes &png) {
  size_t at = 8;
  while (png.size() - at >= 12) {
    const uint32_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) break;
    if (Crc32(&png[at + 4], 4 + length) != BigEndian(&png[at + 8 + length])) return false;
    at += 12 + size_t(length);
  }
  return true;
}

Bytes Mutate(const Bytes &input, unsigned seed) {
  Bytes buffer(input);
  buffer.resize(1u << 20);
  buffer.resize(LLVMFuzzerCustomMutator(buffer.data(), input.size(), buffer.size(), seed));
  return buffer;
}

TEST(PngMutator, RewritesImagesIntoPngsWithRightCrcsThatMostlyDecode) {
  Bytes icons;
  ReadWholeFile(std::string(BREVANE_SOURCE_DIR) + "/skin/icons.png", icons);
  ASSERT_GT(icons.size(), 100u);
  unsigned rewritten = 0, decoded = 0;
  for (unsigned seed = 0; seed < 200; ++seed) {
    const Bytes out = Mutate(icons, seed);
    if (out == icons) continue;
    ++rewritten;
    EXPECT_TRUE(CrcsRight(out)) << "seed " << seed;
    PngDecoder d;
    decoded += AttachAndDecode(&d, out) != 0;
    PngRelease(&d);
  }
  EXPECT_GT(rewritten, 50u);
  // Header, filter and data mutations keep the stream valid; only filter
  // bytes above 4 and sizes one byte off make a decode fail.
  EXPECT_GT(decoded, rewritten / 2);
}

// A header whose rows are 2^32 - 1 bytes long: the walk over the rows once
// wrapped to an endless one in 32-bit builds.
TEST(PngMutator, ReturnsOnAHeaderOfRowsTooLongForItsSizes) {
  PngBuilder png;
  png.Signature().Ihdr(0xFFFFFFFFu, 0x7FFFFFFFu, 8, 0).Idat(ZlibStored({0, 1, 2})).Iend();
  for (unsigned seed = 0; seed < 64; ++seed) EXPECT_FALSE(Mutate(png.bytes, seed).empty());
}

}  // namespace

#endif
