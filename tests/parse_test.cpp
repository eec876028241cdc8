// The chunk walk and the header checks, on hand-made streams.
#include <gtest/gtest.h>

#include "png/parse.h"
#include "tests/support/attach.h"

namespace {

// A minimal valid image: 1 x 1 8-bit grey, one stored zlib block.
Bytes TinyIdat() { return ZlibStored({0, 0x80}); }

// The attach result together with the decoder it filled, so that a test can check the return value
// and the recorded fields of one run.
struct Parsed {
  DWORD result;
  PngDecoder d;
};

// PngInit comes first so that the attach starts from an initialized decoder. The tests expect a
// result of 1 for an accepted stream and 0 for a refused one.
Parsed Parse(const Bytes &png) {
  Parsed p;
  PngInit(&p.d);
  p.result = AttachPngBytes(&p.d, png);
  return p;
}

// Turns a recorded pointer into a distance from the start of the source. The subtraction has
// meaning only for a pointer into that source, so a field that may be null is tested before it
// comes here.
size_t Offset(const Parsed &p, const BYTE *at) { return size_t(at - p.d.source); }

TEST(ParseHeader, AcceptsMinimalImageAndRecordsWhereThingsLie) {
  // The pixel data is that of a 1 x 1 image, 2 bytes, where 3 x 2 grey at 8 bits needs 2 * (1 + 3)
  // = 8. Parsing still succeeds, as it judges only headers and chunks.
  Bytes png = PngBuilder().Signature().Ihdr(3, 2, 8, 0).Idat(TinyIdat()).Iend().bytes;
  Parsed p = Parse(png);
  ASSERT_EQ(p.result, 1u);
  EXPECT_EQ(p.d.error, PNG_OK);
  EXPECT_EQ(p.d.state, PNG_STATE_PARSED);
  EXPECT_EQ(p.d.sourceKind, PNG_SRC_RESOURCE);
  EXPECT_EQ(p.d.width, 3u);
  EXPECT_EQ(p.d.height, 2u);
  EXPECT_EQ(p.d.bitDepth, 8);
  EXPECT_EQ(p.d.colorType, 0);
  EXPECT_EQ(p.d.interlace, 0);
  // 8 bytes of signature, 4 of length and 4 of type: the header pointer is at the chunk's data.
  EXPECT_EQ(Offset(p, p.d.header), 16u);
  // 8 + (12 + 13) = 33: unlike the header pointer, this one is at the chunk's length field, not
  // its data.
  EXPECT_EQ(Offset(p, p.d.firstIdat), 33u);
  EXPECT_EQ(p.d.palette, nullptr);
}

struct ErrorCase {
  const char *what;
  Bytes png;
  DWORD error;
};

// Interlace comes first among the defaulted arguments, whereas the chunk itself stores
// compression, filter, interlace. Keep this in mind when reading the calls below.
Bytes WithIhdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0,
               uint8_t compression = 0, uint8_t filter = 0) {
  return PngBuilder().Signature().Ihdr(w, h, depth, type, interlace, compression, filter)
      .Idat(TinyIdat()).Iend().bytes;
}

// `n` must not exceed the size of `b`, or the end iterator would lie outside it.
Bytes Prefix(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

TEST(ParseHeader, RejectsWithTheDocumentedCodes) {
  Bytes good = WithIhdr(1, 1, 8, 0);
  Bytes badSignature = good;
  badSignature[1] = 'p';
  // The stream ends at byte 28. Width and height are there, but the interlace field would be byte
  // 16 + 12 = 28, just past the end.
  Bytes ihdrShortChunk = PngBuilder().Signature().Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1}).bytes;
  const ErrorCase cases[] = {
      {"15 bytes", Prefix(good, 15), PNG_ERR_BADFILE},
      {"16 bytes with signature", Prefix(good, 16), PNG_ERR_BADFILE},
      {"19 bytes with signature", Prefix(good, 19), PNG_ERR_BADFILE},
      {"IHDR cut short", Prefix(good, 8 + 12 + 12), PNG_ERR_BADFILE},
      {"wrong signature", badSignature, PNG_ERR_BADFILE},
      {"first chunk not IHDR", PngBuilder().Signature().Chunk("gAMA", {0, 0, 0xB1, 0x8F})
           .Ihdr(1, 1, 8, 0).bytes, PNG_ERR_BADFILE},
      {"IHDR fields past the source", ihdrShortChunk, PNG_ERR_BADFILE},
      {"width 0", WithIhdr(0, 1, 8, 0), PNG_ERR_BADFILE},
      {"height 0", WithIhdr(1, 0, 8, 0), PNG_ERR_BADFILE},
      {"palette at 16 bits", WithIhdr(1, 1, 16, 3), PNG_ERR_UNSUPPORTED},
      {"RGB at 4 bits", WithIhdr(1, 1, 4, 2), PNG_ERR_UNSUPPORTED},
      {"colour type 1", WithIhdr(1, 1, 8, 1), PNG_ERR_UNSUPPORTED},
      {"colour type 5", WithIhdr(1, 1, 8, 5), PNG_ERR_UNSUPPORTED},
      {"grey at 3 bits", WithIhdr(1, 1, 3, 0), PNG_ERR_UNSUPPORTED},
      {"interlace 2", WithIhdr(1, 1, 8, 0, 2), PNG_ERR_UNSUPPORTED},
      {"compression 1", WithIhdr(1, 1, 8, 0, 0, 1), PNG_ERR_UNSUPPORTED},
      {"filter method 1", WithIhdr(1, 1, 8, 0, 0, 0, 1), PNG_ERR_UNSUPPORTED},
      {"unknown critical chunk", PngBuilder().Signature().Ihdr(1, 1, 8, 0).Chunk("ABCD", {})
           .Idat(TinyIdat()).Iend().bytes, PNG_ERR_UNSUPPORTED},
      {"unknown critical chunk after IEND", PngBuilder().Signature().Ihdr(1, 1, 8, 0)
           .Idat(TinyIdat()).Iend().Chunk("XYZW", {1, 2}).bytes, PNG_ERR_UNSUPPORTED},
      {"unknown critical chunk reported before a bad pair", PngBuilder().Signature()
           .Ihdr(1, 1, 4, 2).Chunk("QQQQ", {}).bytes, PNG_ERR_UNSUPPORTED},
  };
  for (const ErrorCase &c : cases) {
    Parsed p = Parse(c.png);
    EXPECT_EQ(p.result, 0u) << c.what;
    EXPECT_EQ(p.d.error, c.error) << c.what;
    // A refusal leaves the decoder empty and without a source; the error code is what remains to
    // tell why.
    EXPECT_EQ(p.d.state, PNG_STATE_EMPTY) << c.what;
    EXPECT_EQ(p.d.sourceKind, PNG_SRC_NONE) << c.what;
  }
}

TEST(ParseHeader, AcceptsEveryAdmittedPairAtBothInterlaceMethods) {
  // Each pair is bit depth, then colour type.
  const int pairs[][2] = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {8, 2}, {16, 2}, {1, 3},
                          {2, 3}, {4, 3}, {8, 3}, {8, 4}, {16, 4}, {8, 6}, {16, 6}};
  for (auto &pair : pairs)
    for (uint8_t interlace : {0, 1}) {
      Parsed p = Parse(WithIhdr(5, 7, uint8_t(pair[0]), uint8_t(pair[1]), interlace));
      EXPECT_EQ(p.result, 1u) << pair[0] << "/" << pair[1];
      EXPECT_EQ(p.d.interlace, interlace);
    }
}

TEST(ParseHeader, WrongCrcsAreNotChecked) {
  Bytes png = WithIhdr(1, 1, 8, 0);
  // 8 of signature, 8 of length and type, 13 of data: index 29 is the first CRC byte.
  png[8 + 8 + 13] ^= 0xFF;  // IHDR CRC
  // IEND takes the last 12 bytes, so the 13th from the end is the last byte of the IDAT's CRC.
  png[png.size() - 13] ^= 0x55;  // IDAT CRC
  EXPECT_EQ(Parse(png).result, 1u);
}

TEST(ParseHeader, RecordsOnlyTheFirstPaletteAndIdatEvenAfterIend) {
  Bytes png = PngBuilder().Signature().Ihdr(1, 1, 8, 3).Iend()
                  .Chunk("tEXt", {'a', 0, 'b'})
                  .Plte({1, 2, 3, 4, 5, 6, 7})   // 7 bytes: two entries
                  .Plte({9, 9, 9})
                  .Idat(TinyIdat()).Idat(TinyIdat()).bytes;
  Parsed p = Parse(png);
  ASSERT_EQ(p.result, 1u);
  ASSERT_NE(p.d.palette, nullptr);
  // 7 / 3 = 2 whole entries; the odd byte is dropped.
  EXPECT_EQ(p.d.paletteCount, 2u);
  EXPECT_EQ(p.d.palette[0], 1);
  // Signature, IHDR, IEND and tEXt (12 + 3), then 8 for the palette's own length and type: 68, the
  // first colour byte.
  EXPECT_EQ(Offset(p, p.d.palette), 8u + 25 + 12 + 15 + 8);
  ASSERT_NE(p.d.firstIdat, nullptr);
  // The palettes take 12 + 7 and 12 + 3 bytes, so the first IDAT chunk starts at 94.
  EXPECT_EQ(Offset(p, p.d.firstIdat), 8u + 25 + 12 + 15 + 19 + 15);
}

TEST(ParseHeader, CaseOfTheFirstLetterIsIgnoredForKnownTypes) {
  Bytes png = PngBuilder().Signature().Chunk("iHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, 3, 0, 0, 0})
                  .Chunk("pLTE", {1, 2, 3}).Idat(TinyIdat()).bytes;
  Parsed p = Parse(png);
  ASSERT_EQ(p.result, 1u);
  EXPECT_EQ(p.d.width, 2u);
  EXPECT_EQ(p.d.paletteCount, 1u);
}

TEST(ParseHeader, IdatBeforePaletteAndNoIdatAreAccepted) {
  EXPECT_EQ(Parse(PngBuilder().Signature().Ihdr(1, 1, 8, 3).Idat(TinyIdat()).Plte({1, 2, 3})
                      .Iend().bytes).result, 1u);
  Parsed p = Parse(PngBuilder().Signature().Ihdr(1, 1, 8, 0).Iend().bytes);
  EXPECT_EQ(p.result, 1u);
  // Success does not promise pixel data: a caller must expect a null pointer here.
  EXPECT_EQ(p.d.firstIdat, nullptr);
}

TEST(ParseHeader, TrailingBytesAndChunksThatDoNotFitEndTheWalk) {
  Bytes base = PngBuilder().Signature().Ihdr(1, 1, 8, 0).Idat(TinyIdat()).Iend().bytes;
  // Fewer than 12 bytes are ignored, whatever they hold.
  Bytes tail = base;
  // Eleven bytes, one short of the smallest chunk: 4 of length, 4 of type, 4 of CRC.
  tail.insert(tail.end(), {'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q'});
  EXPECT_EQ(Parse(tail).result, 1u);
  // Twelve or more are read as a chunk header and judged.
  Bytes critical = base;
  critical.insert(critical.end(), {0, 0, 0, 0, 'Q', 'Q', 'Q', 'Q', 0, 0, 0, 0});
  EXPECT_EQ(Parse(critical).d.error, PNG_ERR_UNSUPPORTED);
  // A chunk with an impossible length ends the walk: the critical chunk
  // behind it is never seen, and nothing past the source is read.
  Bytes huge = PngBuilder().Signature().Ihdr(1, 1, 8, 0).Idat(TinyIdat())
                   .ChunkWithLength("tEXt", 0xFFFFFFF0u, {}).Chunk("QQQQ", {}).bytes;
  // The length plus 12 is 0xFFFFFFFC. Added to the chunk's offset in 32 bits it would wrap to 4
  // bytes before the chunk, and so seem to fit.
  EXPECT_EQ(Parse(huge).result, 1u);
  Bytes cut = PngBuilder().Signature().Ihdr(1, 1, 8, 0).Idat(TinyIdat())
                  .ChunkWithLength("PLTE", 4, {1, 2, 3}).bytes;
  Parsed p = Parse(cut);
  EXPECT_EQ(p.result, 1u);
  // The chunk claims 4 bytes but has 3, so it is not recorded, though 3 bytes would make a whole
  // entry.
  EXPECT_EQ(p.d.palette, nullptr);
}

// Only the first letter's case is ignored when matching known names: iDAT is IDAT, but IDAt is
// not. For a name that matches none, that same letter decides: upper case means critical, lower
// case means it can be skipped.
TEST(ChunkClasses, ClassifyByNameAndCaseBit) {
  struct {
    const char *type;
    DWORD chunkClass;
  } cases[] = {{"IHDR", CHUNK_IHDR}, {"iHDR", CHUNK_IHDR}, {"PLTE", CHUNK_PLTE},
               {"IDAT", CHUNK_IDAT}, {"iDAT", CHUNK_IDAT}, {"IEND", CHUNK_IEND},
               {"IDAt", CHUNK_UNKNOWN_CRITICAL}, {"IDBT", CHUNK_UNKNOWN_CRITICAL},
               {"IEAT", CHUNK_UNKNOWN_CRITICAL}, {"gAMA", CHUNK_OTHER},
               {"tRNS", CHUNK_OTHER}, {"ABCD", CHUNK_UNKNOWN_CRITICAL}};
  for (auto &c : cases)
    EXPECT_EQ(PngClassifyChunk(reinterpret_cast<const BYTE *>(c.type)), c.chunkClass) << c.type;
}

}  // namespace
