// The inflater over IDAT chunks, and PngDecode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/differential_check.h"
#include "png/inflate/inflate.h"
#include "png/inflate/symbol_loop.h"
#include "png/png_decoder.h"
#include "tests/support/attach.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"
#include "tools/skintool/file_io.h"

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif
#if !defined(_WIN32) && defined(BREVANE_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace {

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Signature and IHDR: the first IDAT chunk starts right behind them.
const size_t kFirstChunk = 8 + 25;

Bytes PngStart() { return PngBuilder().Signature().Ihdr(1, 1, 8, 0).bytes; }

struct Outcome {
  DWORD result;
  DWORD error;
  Bytes raw;
  InflateReport report;
};

// Every form of the symbol loop forced, and the chooser's, against the
// reference inflater over the same data (fuzz/differential_check.h).
void ExpectFormsAgree(const Bytes &png, size_t firstIdat, size_t rawSize) {
  PngDecoder decoder;
  std::memset(&decoder, 0, sizeof decoder);
  decoder.source = png.data();
  decoder.sourceSize = DWORD(png.size());
  decoder.firstIdat = png.data() + firstIdat;
  decoder.rawSize = DWORD(rawSize);
  EXPECT_EQ(CompareFormsWithReference(decoder), "");
}

// Runs PngInflate on `png`, whose first IDAT chunk is at `firstIdat`, into a
// raw buffer of exactly rawSize bytes filled with 0xAA beforehand; then
// PngInflateReport the same way, which must give the very same result,
// error and bytes; and every form against the reference.
Outcome InflatePng(const Bytes &png, size_t firstIdat, size_t rawSize) {
  ExpectFormsAgree(png, firstIdat, rawSize);
  Outcome outcomes[2];
  for (int withReport = 0; withReport < 2; ++withReport) {
    PngDecoder decoder;
    std::memset(&decoder, 0, sizeof decoder);
    decoder.source = png.data();
    decoder.sourceSize = DWORD(png.size());
    decoder.firstIdat = png.data() + firstIdat;
    decoder.error = PNG_ERR_STATE;  // must be overwritten either way
    Outcome &o = outcomes[withReport];
    o.raw.assign(rawSize, 0xAA);
    decoder.raw = o.raw.data();
    decoder.rawSize = DWORD(rawSize);
    std::memset(&o.report, 0xCC, sizeof o.report);
    o.result = withReport ? PngInflateReport(&decoder, &o.report) : PngInflate(&decoder);
    o.error = decoder.error;
  }
  EXPECT_EQ(outcomes[1].result, outcomes[0].result);
  EXPECT_EQ(outcomes[1].error, outcomes[0].error);
  EXPECT_EQ(outcomes[1].raw, outcomes[0].raw);
  return outcomes[1];
}

// The zlib stream in IDAT chunks split at `splits`, then IEND.
Outcome Inflate(const Bytes &zlib, size_t rawSize, const std::vector<size_t> &splits = {}) {
  PngBuilder png;
  png.Raw(PngStart()).Idat(zlib, splits).Iend();
  // An exact copy, so that any read past the end is caught.
  return InflatePng(Bytes(png.bytes), kFirstChunk, rawSize);
}

// Success with `expected` followed by zeros up to the end of raw.
void ExpectInflated(const Outcome &outcome, const Bytes &expected) {
  ASSERT_EQ(outcome.result, 1u);
  EXPECT_EQ(outcome.error, DWORD(PNG_OK));
  EXPECT_EQ(outcome.report.fault, DWORD(INFLATE_FAULT_NONE));
  EXPECT_EQ(outcome.report.finalBlockEnded, 1u);
  EXPECT_LE(outcome.report.written, outcome.report.rawSize);
  EXPECT_EQ(outcome.report.rawSize, outcome.raw.size());
  Bytes full = expected;
  full.resize(outcome.raw.size(), 0);
  EXPECT_EQ(outcome.raw, full);
}

void ExpectFailed(const Outcome &outcome) {
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_EQ(outcome.error, DWORD(PNG_ERR_BADFILE));
  EXPECT_NE(outcome.report.fault, DWORD(INFLATE_FAULT_NONE));
  EXPECT_EQ(outcome.report.finalBlockEnded, 0u);
}

void ExpectFault(const Outcome &outcome, DWORD fault) {
  ExpectFailed(outcome);
  EXPECT_STREQ(InflateFaultName(outcome.report.fault), InflateFaultName(fault));
}

// ---------------------------------------------------------------------------
// Hand-made streams.

// A complete literal/length code for dynamic blocks: 2 bits each for 'a',
// 'b', end of block and the length symbol 257 (length 3), nothing else.
std::vector<int> SmallLiterals() {
  std::vector<int> lengths(258, 0);
  lengths['a'] = lengths['b'] = lengths[256] = lengths[257] = 2;
  return lengths;
}

// Code-length code lengths: `bits` for the symbols used, 0 for the rest.
std::vector<int> CodeLengths(std::initializer_list<int> used, int bits) {
  std::vector<int> lengths(19, 0);
  for (int s : used) lengths[s] = bits;
  return lengths;
}

// A literal/length code of the note's shape: the end of block and the
// lengths 3 to 5 of 2 and 3 bits hold 3/4 of the code space and no
// literal; 40 literals, '@' to 'g', share the rest in 6 to 9 bits.
std::vector<int> NoteShapedLiterals() {
  std::vector<int> lengths(260, 0);
  lengths[256] = lengths[257] = 2;
  lengths[258] = lengths[259] = 3;
  for (int i = 0; i < 40; ++i) lengths['@' + i] = i < 8 ? 6 : i < 16 ? 7 : i < 24 ? 8 : 9;
  return lengths;
}

// A complete distance code whose 2-, 3- and 4-bit codes (distances 1 to 3)
// hold only 7/16 of the code space, the rest 5 bits long.
std::vector<int> SpreadDistances() {
  std::vector<int> lengths(21, 5);
  lengths[0] = 2;
  lengths[1] = 3;
  lengths[2] = 4;
  return lengths;
}

// Every literal of NoteShapedLiterals, each 8 followed by a match of 3 to 5
// bytes at the next of `distances`; and what that inflates to.
const int kNearDistances[] = {1, 2, 1, 2, 1};
const int kSpreadDistances[] = {1, 3, 4, 2, 7};
void WriteNoteShaped(DeflateWriter &w, const int (&distances)[5]) {
  for (int i = 0; i < 40; ++i) {
    w.Literal(uint8_t('@' + i));
    if (i % 8 == 7) w.Match(3 + i / 8 % 3, distances[i / 8]);
  }
  w.End().Adler();
}
Bytes NoteShapedPlain(const int (&distances)[5]) {
  Bytes out;
  for (int i = 0; i < 40; ++i) {
    out.push_back(uint8_t('@' + i));
    if (i % 8 != 7) continue;
    for (int k = 0; k < 3 + i / 8 % 3; ++k) out.push_back(out[out.size() - distances[i / 8]]);
  }
  return out;
}

struct StreamCase {
  const char *name;
  std::function<void(DeflateWriter &)> write;
  size_t rawSize;
  DWORD fault;     // INFLATE_FAULT_NONE: inflates
  Bytes expected;  // on success; the rest of raw must be 0
};

Bytes Repeat(uint8_t value, size_t n) { return Bytes(n, value); }

Bytes Concat(const Bytes &a, const Bytes &b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

const StreamCase kStreams[] = {
    // Stored blocks.
    {"Stored", [](DeflateWriter &w) { w.Header().Stored(true, Text("hello")).Adler(); }, 5, INFLATE_FAULT_NONE,
     Text("hello")},
    {"StoredEmptyThenData",
     [](DeflateWriter &w) {
       w.Header().StoredRaw(false, 0, 0xFFFF, {}).Stored(true, Text("ab")).Adler();
     },
     2, INFLATE_FAULT_NONE, Text("ab")},
    {"StoredAfterBitsOfAFixedBlock",
     [](DeflateWriter &w) {
       w.Header().Fixed(false).Literal('x').End().Stored(true, Text("yz")).Adler();
     },
     3, INFLATE_FAULT_NONE, Text("xyz")},
    {"StoredNlenNotComplement",
     [](DeflateWriter &w) { w.Header().StoredRaw(true, 5, 0xFFFB, Text("hello")); }, 5, INFLATE_FAULT_STORED_LENGTH,
     {}},
    {"StoredPastRawSize", [](DeflateWriter &w) { w.Header().Stored(true, Text("hello")); }, 4, INFLATE_FAULT_OUTPUT_OVERFLOW, {}},
    {"StoredEndingEarlyReadsZeros",
     [](DeflateWriter &w) { w.Header().StoredRaw(true, 4, 0xFFFB, Text("ab")); }, 6, INFLATE_FAULT_NONE,
     Text("ab")},
    // Fixed-code blocks.
    {"FixedLiterals",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literals(Text("abc")).End().Adler(); }, 3,
     INFLATE_FAULT_NONE, Text("abc")},
    {"FixedAllLiteralValues",
     [](DeflateWriter &w) {
       w.Header().Fixed(true);
       for (int b = 255; b >= 0; --b) w.Literal(uint8_t(b));
       w.End().Adler();
     },
     256, INFLATE_FAULT_NONE,
     [] {
       Bytes all;
       for (int b = 255; b >= 0; --b) all.push_back(uint8_t(b));
       return all;
     }()},
    {"LiteralThen285Distance1",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literal('x').Match(258, 1).End().Adler(); },
     259, INFLATE_FAULT_NONE, Repeat('x', 259)},
    {"OverlappingAndLongDistanceMatches",
     [](DeflateWriter &w) {
       w.Header().Fixed(true).Literals(Text("abcdefghij")).Match(25, 10).Match(9, 3).End();
     },
     44, INFLATE_FAULT_NONE,
     Text("abcdefghijabcdefghijabcdefghijabcde" "cdecdecde")},
    {"MatchWithExtraBits",
     [](DeflateWriter &w) {
       w.Header().Fixed(true).Literals(Text("0123456789")).Match(227 + 30, 10).End();
     },
     267, INFLATE_FAULT_NONE,
     [] {
       Bytes out;
       for (int i = 0; i < 267; ++i) out.push_back(uint8_t('0' + i % 10));
       return out;
     }()},
    {"LiteralPastRawSize",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literals(Text("abcde")).End(); }, 4, INFLATE_FAULT_OUTPUT_OVERFLOW,
     {}},
    {"MatchEndingAtRawSize",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literal('a').Match(10, 1).End(); }, 11, INFLATE_FAULT_NONE,
     Repeat('a', 11)},
    {"MatchPastRawSize",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literal('a').Match(10, 1).End(); }, 10, INFLATE_FAULT_OUTPUT_OVERFLOW,
     {}},
    {"DistanceToFirstByte",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literals(Text("ab")).Match(3, 2).End(); }, 5,
     INFLATE_FAULT_NONE, Text("ababa")},
    {"DistanceBeforeFirstByte",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literals(Text("ab")).Match(3, 3).End(); }, 5, INFLATE_FAULT_DISTANCE_TOO_FAR, {}},
    {"DistanceWithNothingWritten",
     [](DeflateWriter &w) { w.Header().Fixed(true).Match(3, 1).End(); }, 5, INFLATE_FAULT_DISTANCE_TOO_FAR, {}},
    {"FarDistanceBeyondDeclaredWindow",
     [](DeflateWriter &w) {
       // CINFO 0 declares a 256-byte window; the match reaches 300 back.
       w.Header(0x08, 0x1D).Fixed(true).Literal('q').Match(258, 1).Literals(Text("rs"));
       w.Match(40, 1).Match(3, 300).End();
     },
     304, INFLATE_FAULT_NONE,
     Concat(Concat(Repeat('q', 259), Concat(Text("r"), Repeat('s', 41))), Repeat('q', 3))},
    {"LengthSymbol286", [](DeflateWriter &w) { w.Header().Fixed(true).Literal('a').Symbol(286); },
     10, INFLATE_FAULT_INVALID_LENGTH, {}},
    {"LengthSymbol287", [](DeflateWriter &w) { w.Header().Fixed(true).Literal('a').Symbol(287); },
     10, INFLATE_FAULT_INVALID_LENGTH, {}},
    {"FixedDistanceCode30",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literal('a').RawMatch(257, 0, 0, 30, 0, 0); },
     10, INFLATE_FAULT_INVALID_DISTANCE, {}},
    {"FixedDistanceCode31",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literal('a').RawMatch(257, 0, 0, 31, 0, 0); },
     10, INFLATE_FAULT_INVALID_DISTANCE, {}},
    {"EndsInsideFinalFixedBlock",
     [](DeflateWriter &w) { w.Header().Fixed(true).Literals(Text("hi")); }, 8, INFLATE_FAULT_NONE, Text("hi")},
    {"EndsInsideNonFinalFixedBlock",
     [](DeflateWriter &w) { w.Header().Fixed(false).Literals(Text("hi")); }, 8, INFLATE_FAULT_STORED_LENGTH, {}},
    {"EndsBeforeAnyBlock", [](DeflateWriter &w) { w.Header(); }, 8, INFLATE_FAULT_STORED_LENGTH, {}},
    {"EmptyFinalFixedBlockAfterOthers",
     [](DeflateWriter &w) {
       w.Header().Stored(false, Text("ab")).Fixed(false).Literal('c').End().Fixed(true).End();
     },
     3, INFLATE_FAULT_NONE, Text("abc")},
    {"BlockType3", [](DeflateWriter &w) { w.Header().BlockHeader(true, 3).Bits(0, 16); }, 8, INFLATE_FAULT_RESERVED_BLOCK, {}},
    // Zlib header and trailer.
    {"WrongFcheckAccepted",
     [](DeflateWriter &w) { w.Header(0x78, 0x00).Stored(true, Text("ok")).Adler(); }, 2, INFLATE_FAULT_NONE,
     Text("ok")},
    {"WrongAdlerAccepted",
     [](DeflateWriter &w) { w.Header().Stored(true, Text("ok")).Adler(0x12345678); }, 2, INFLATE_FAULT_NONE,
     Text("ok")},
    {"MissingAdlerAccepted", [](DeflateWriter &w) { w.Header().Stored(true, Text("ok")); }, 2,
     INFLATE_FAULT_NONE, Text("ok")},
    {"CinfoAbove7", [](DeflateWriter &w) { w.Header(0x88, 0x1C).Stored(true, Text("ok")); }, 2, INFLATE_FAULT_BAD_WINDOW, {}},
    {"CompressionMethod7", [](DeflateWriter &w) { w.Header(0x77, 0x01).Stored(true, Text("ok")); },
     2, INFLATE_FAULT_BAD_METHOD, {}},
    {"CompressionMethod15",
     [](DeflateWriter &w) { w.Header(0x7F, 0x01).Stored(true, Text("ok")); }, 2, INFLATE_FAULT_BAD_METHOD, {}},
    {"PresetDictionary",
     [](DeflateWriter &w) { w.Header(0x78, 0x20).Stored(true, Text("ok")); }, 2, INFLATE_FAULT_PRESET_DICTIONARY,
     {}},
    // Dynamic-code blocks.
    {"Dynamic",
     [](DeflateWriter &w) {
       std::vector<int> dist = {1, 1};
       w.Header().Dynamic(true, SmallLiterals(), dist).Literals(Text("ab")).Match(3, 2);
       w.Literal('a').End().Adler();
     },
     6, INFLATE_FAULT_NONE, Text("abab" "aa")},
    {"DynamicLiteralsOnlyWithoutDistanceCodes",
     [](DeflateWriter &w) {
       w.Header().Dynamic(true, SmallLiterals(), {0}).Literals(Text("abba")).End();
     },
     4, INFLATE_FAULT_NONE, Text("abba")},
    {"DynamicMatchWithoutDistanceCodes",
     [](DeflateWriter &w) {
       w.Header().Dynamic(true, SmallLiterals(), {0}).Literal('a').Symbol(257).Bits(0, 16);
     },
     8, INFLATE_FAULT_INVALID_CODE, {}},
    {"Hlit288Hdist32",
     [](DeflateWriter &w) {
       std::vector<int> lit(288), dist(32, 5);
       for (int s = 0; s < 288; ++s) lit[s] = s < 224 ? 8 : 9;
       w.Header().Dynamic(true, lit, dist).Literal('A').Match(4, 1).End().Adler();
     },
     5, INFLATE_FAULT_NONE, Text("AAAAA")},
    {"DynamicDistanceCode30",
     [](DeflateWriter &w) {
       std::vector<int> lit(288), dist(32, 5);
       for (int s = 0; s < 288; ++s) lit[s] = s < 224 ? 8 : 9;
       w.Header().Dynamic(true, lit, dist).Literal('A').RawMatch(257, 0, 0, 30, 0, 0);
     },
     5, INFLATE_FAULT_INVALID_DISTANCE, {}},
    {"DynamicLengthSymbol287",
     [](DeflateWriter &w) {
       std::vector<int> lit(288), dist(32, 5);
       for (int s = 0; s < 288; ++s) lit[s] = s < 224 ? 8 : 9;
       w.Header().Dynamic(true, lit, dist).Literal('A').Symbol(287);
     },
     5, INFLATE_FAULT_INVALID_LENGTH, {}},
    {"CodeLength16FirstRepeatsZero",
     [](DeflateWriter &w) {
       // Symbols 0-2 by a leading 16, 3 and 256 of 1 bit, no distance code.
       w.Header().DynamicRaw(true, 257, 1, CodeLengths({0, 1, 16, 18}, 2),
                             {{16, 0}, {1, 0}, {18, 127}, {18, 103}, {1, 0}, {0, 0}});
       w.Literal(3).Literal(3).End();
     },
     2, INFLATE_FAULT_NONE, Bytes{3, 3}},
    {"CodeLength16RepeatsPrevious",
     [](DeflateWriter &w) {
       // 'a' of 3 bits, 'b' 'c' 'd' the same through one 16, 256 of 3 bits.
       w.Header().DynamicRaw(true, 257, 1, CodeLengths({0, 3, 16, 18}, 2),
                             {{18, 86}, {3, 0}, {16, 0}, {18, 127}, {18, 6}, {3, 0}, {0, 0}});
       w.Literals(Text("dcba")).End();
     },
     4, INFLATE_FAULT_NONE, Text("dcba")},
    {"CodeLength18RunsPastEnd",
     [](DeflateWriter &w) {
       // 'a' and 256 of 1 bit; the last 18 asks for 138 zeros where 1 fits.
       w.Header().DynamicRaw(true, 257, 1, CodeLengths({1, 18}, 1),
                             {{18, 86}, {1, 0}, {18, 127}, {18, 9}, {1, 0}, {18, 127}});
       w.Literals(Text("aa")).End().Adler();
     },
     2, INFLATE_FAULT_NONE, Text("aa")},
    {"RepeatRunsIntoDistancesAndIsCut",
     [](DeflateWriter &w) {
       // 255 of 1 bit, 256 of 2; a 16 of 4 gives 257 and both distance
       // codes 2 bits, its fourth repeat cut.
       w.Header().DynamicRaw(true, 258, 2, CodeLengths({1, 2, 16, 18}, 2),
                             {{18, 127}, {18, 106}, {1, 0}, {2, 0}, {16, 1}});
       w.Literal(255).Match(3, 1).End();
     },
     4, INFLATE_FAULT_NONE, Repeat(255, 4)},
    // Incomplete codes that decode successfully, through the general search
    // rather than the one for complete codes.
    {"SingleDistanceCodeOfLengthOne",
     [](DeflateWriter &w) {
       // As zlib writes a block using one distance: distance code 1 alone,
       // 1 bit long; the literal/length code is complete.
       w.Header().Dynamic(true, SmallLiterals(), {0, 1}).Literals(Text("ab")).Match(3, 2);
       w.Literal('b').Match(3, 2).End().Adler();
     },
     10, INFLATE_FAULT_NONE, Text("ababababa")},
    {"IncompleteLiteralAndDistanceCodes",
     [](DeflateWriter &w) {
       // Literal/length lengths 2, 3 and 4 using 3/4 of the code space;
       // distance code 4 alone (distances 5 and 6, one extra bit).
       std::vector<int> lit(261, 0), dist(5, 0);
       lit['a'] = 2;
       lit['b'] = lit[256] = lit[257] = 3;
       lit[258] = lit[260] = 4;
       dist[4] = 1;
       w.Header().Dynamic(true, lit, dist).Literals(Text("abbaba")).Match(3, 6).Match(6, 5);
       w.Literal('b').Match(4, 5).End().Adler();
     },
     20, INFLATE_FAULT_NONE, Text("abbabaabbbaabbbbabbb")},
    {"IncompleteLiteralCodeUnmatchedSequence",
     [](DeflateWriter &w) {
       std::vector<int> lit(257, 0);
       lit['a'] = 1;
       lit[256] = 2;  // "11" is no code
       w.Header().Dynamic(true, lit, {1}).Literal('a').Code(3, 2).Bits(0x7FFF, 15);
     },
     8, INFLATE_FAULT_INVALID_CODE, {}},
    // Complete codes with literals longer than the lengths, which the
    // counted groups decide in two steps: the note's shape, and the same
    // literals with the distance code spread over four lengths.
    {"NoteShapedCodes",
     [](DeflateWriter &w) {
       w.Header().Dynamic(true, NoteShapedLiterals(), {1, 1});
       WriteNoteShaped(w, kNearDistances);
     },
     59, INFLATE_FAULT_NONE, NoteShapedPlain(kNearDistances)},
    {"NoteShapedLiteralsSpreadDistances",
     [](DeflateWriter &w) {
       w.Header().Dynamic(true, NoteShapedLiterals(), SpreadDistances());
       WriteNoteShaped(w, kSpreadDistances);
     },
     59, INFLATE_FAULT_NONE, NoteShapedPlain(kSpreadDistances)},
    {"OverSubscribedLiteralCode",
     [](DeflateWriter &w) {
       std::vector<int> lit(257, 0);
       lit['a'] = lit['b'] = lit[256] = 1;
       w.Header().Dynamic(true, lit, {1}).Code(0, 1).Code(0, 1);
     },
     8, INFLATE_FAULT_OVER_SUBSCRIBED, {}},
    {"OverSubscribedDistanceCode",
     [](DeflateWriter &w) {
       w.Header().Dynamic(true, SmallLiterals(), {1, 1, 1}).Literal('a').End();
     },
     8, INFLATE_FAULT_OVER_SUBSCRIBED, {}},
    {"EmptyLiteralCode",
     [](DeflateWriter &w) {
       w.Header().DynamicRaw(true, 257, 1, CodeLengths({0, 18}, 1),
                             {{18, 127}, {18, 108}, {0, 0}});
       w.Bits(0, 16).Bits(0xFFFF, 16);
     },
     8, INFLATE_FAULT_INVALID_CODE, {}},
    {"EmptyCodeLengthCode",
     [](DeflateWriter &w) {
       w.Header().DynamicRaw(true, 257, 1, std::vector<int>(19, 0), {}).Bits(0xFFFF, 16);
     },
     8, INFLATE_FAULT_INVALID_CODE, {}},
    {"IncompleteCodeLengthCodeUnmatched",
     [](DeflateWriter &w) {
       // Only symbol 1 has a code (0); the sequence 1111111 is none.
       w.Header().DynamicRaw(true, 257, 1, CodeLengths({1}, 1), {}).Bits(0x7F, 7);
     },
     8, INFLATE_FAULT_INVALID_CODE, {}},
    {"OverSubscribedCodeLengthCode",
     [](DeflateWriter &w) {
       w.Header().DynamicRaw(true, 257, 1, CodeLengths({0, 1, 2}, 1), {}).Bits(0, 16);
     },
     8, INFLATE_FAULT_OVER_SUBSCRIBED, {}},
};

TEST(Inflate, HandMadeStreams) {
  for (const StreamCase &c : kStreams) {
    SCOPED_TRACE(c.name);
    DeflateWriter w;
    c.write(w);
    Outcome outcome = Inflate(w.Finish(), c.rawSize);
    if (c.fault == INFLATE_FAULT_NONE)
      ExpectInflated(outcome, c.expected);
    else
      ExpectFault(outcome, c.fault);
  }
}

// Runs PngInflate over `zlib` into a raw buffer of rawSize bytes followed by
// guard bytes, which must come back untouched: a copy that runs past
// rawSize is caught on every target, not only under AddressSanitizer.
// Every form against the reference as well, which checks guards of its own.
Outcome InflateGuarded(const Bytes &zlib, size_t rawSize) {
  const size_t kGuard = 32;
  PngBuilder png;
  png.Raw(PngStart()).Idat(zlib).Iend();
  ExpectFormsAgree(png.bytes, kFirstChunk, rawSize);
  Outcome outcomes[2];
  for (int withReport = 0; withReport < 2; ++withReport) {
    PngDecoder decoder;
    std::memset(&decoder, 0, sizeof decoder);
    decoder.source = png.bytes.data();
    decoder.sourceSize = DWORD(png.bytes.size());
    decoder.firstIdat = png.bytes.data() + kFirstChunk;
    Outcome &o = outcomes[withReport];
    o.raw.assign(rawSize + kGuard, 0x5A);
    decoder.raw = o.raw.data();
    decoder.rawSize = DWORD(rawSize);
    o.result = withReport ? PngInflateReport(&decoder, &o.report) : PngInflate(&decoder);
    o.error = decoder.error;
    EXPECT_EQ(Bytes(o.raw.begin() + rawSize, o.raw.end()), Bytes(kGuard, 0x5A))
        << "written past rawSize";
    o.raw.resize(rawSize);
  }
  EXPECT_EQ(outcomes[1].result, outcomes[0].result);
  EXPECT_EQ(outcomes[1].raw, outcomes[0].raw);
  return outcomes[1];
}

// Matches that end exactly at the end of raw, or 1 to 16 bytes before it
// with literals after them, at every raw size around where the unit copies
// stop having room behind them, for short periods, periods of one unit and
// longer; and each stream with one byte less of raw, which is refused.
TEST(Inflate, MatchesEndingAtTheEndOfRaw) {
  for (size_t rawSize = 274; rawSize <= 290; ++rawSize) {
    for (int distance : {1, 2, 3, 7, 8, 9, 16}) {
      for (int length : {3, 258}) {
        for (size_t after : {0, 1, 7, 8, 16}) {
          SCOPED_TRACE(testing::Message() << "raw " << rawSize << ", distance " << distance
                                          << ", length " << length << ", " << after
                                          << " literals after");
          const size_t before = rawSize - after - size_t(length);
          if (before < size_t(distance)) continue;  // nothing that far back yet
          Bytes expected;
          for (size_t i = 0; i < before; ++i) expected.push_back(uint8_t(i * 37 + 11));
          for (int i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
          for (size_t i = 0; i < after; ++i) expected.push_back(uint8_t(0xC0 + i));
          DeflateWriter w;
          w.Header().Fixed(true).Literals(Bytes(expected.begin(), expected.begin() + before));
          w.Match(length, distance);
          w.Literals(Bytes(expected.end() - after, expected.end())).End().Adler();
          const Bytes zlib = w.Finish();
          ExpectInflated(InflateGuarded(zlib, rawSize), expected);
          if (after == 0) ExpectFailed(InflateGuarded(zlib, rawSize - 1));
        }
      }
    }
  }
}

// A dynamic block whose literal/length code has every length from 1 to 15,
// complete (with a complete distance code too) and with one 15-bit code
// missing, so that both decoding paths of the inflater meet 15-bit codes.
TEST(Inflate, DynamicCodeOfEveryLengthUpTo15) {
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "incomplete");
    // Literals 0 to 12 take 1 to 13 bits, length symbol 257 takes 14,
    // literal 13 and the end of block 15.
    std::vector<int> literals(258, 0);
    for (int s = 0; s <= 12; ++s) literals[s] = s + 1;
    literals[257] = 14;
    literals[256] = 15;
    if (complete) literals[13] = 15;
    Bytes expected;
    for (int s = 0; s <= (complete ? 13 : 12); ++s) expected.push_back(uint8_t(s));
    DeflateWriter w;
    w.Header().Dynamic(true, literals, {1, 1}).Literals(expected).Match(3, 1);
    w.Literals(expected).End().Adler();
    const uint8_t last = expected.back();
    expected.insert(expected.end(), 3, last);
    expected.insert(expected.end(), expected.begin(), expected.begin() + (complete ? 14 : 13));
    ExpectInflated(Inflate(w.Finish(), expected.size() + 5), expected);
  }
}

// Where and how a stream ended, as the report gives it: the trailer after
// the final block, data past it, the data cut before the stream's end (by
// a single byte, where the last bits of a stored block are whole bytes, and
// where the fixed end code reads as zero bits), and the run split anywhere
// around the trailer.
TEST(InflateReport, WhereTheStreamEnded) {
  DeflateWriter fixed;
  fixed.Header().Fixed(true).Literals(Text("hello")).End().Adler();
  const Bytes hello = fixed.Finish();  // 2 + 7 + 4 bytes
  DeflateWriter stored;
  stored.Header().Stored(true, Text("ab")).Adler();
  const Bytes ab = stored.Finish();  // 2 + 7 + 4 bytes
  auto cut = [](const Bytes &b, size_t n) { return Bytes(b.begin(), b.end() - n); };
  const uint32_t helloAdler = 0x062C0215;  // Adler-32 of "hello"
  const struct {
    const char *name;
    Bytes zlib;
    std::vector<size_t> splits;
    DWORD dataEnded, written, streamEnd, dataSize, trailer;
  } kCases[] = {
      {"whole", hello, {}, 0, 5, 9, 13, helloAdler},
      {"data after the trailer", Concat(hello, Text("xyz")), {}, 0, 5, 9, 16, helloAdler},
      {"no trailer", cut(hello, 4), {}, 0, 5, 9, 9, 0},
      {"half a trailer", cut(hello, 2), {}, 0, 5, 9, 11, helloAdler & 0xFFFF0000u},
      {"end code cut", cut(hello, 5), {}, 1, 5, 8, 8, 0},
      {"trailer split", hello, {10, 10, 12}, 0, 5, 9, 13, helloAdler},
      {"split at the stream's end", hello, {9}, 0, 5, 9, 13, helloAdler},
      {"stored, no trailer", cut(ab, 4), {}, 0, 2, 9, 9, 0},
      {"stored, its last byte cut", cut(ab, 5), {}, 1, 2, 8, 8, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Inflate(c.zlib, 8, c.splits);
    ASSERT_EQ(outcome.result, 1u);
    const InflateReport &r = outcome.report;
    EXPECT_EQ(r.fault, DWORD(INFLATE_FAULT_NONE));
    EXPECT_EQ(r.finalBlockEnded, 1u);
    EXPECT_EQ(r.dataEnded, c.dataEnded);
    EXPECT_EQ(r.written, c.written);
    EXPECT_EQ(r.rawSize, 8u);
    EXPECT_EQ(r.streamEnd, c.streamEnd);
    EXPECT_EQ(r.dataSize, c.dataSize);
    EXPECT_EQ(r.trailer, c.trailer);
  }
}

// A failure says whether the data had run out before it: the same fault
// from a cut and from damage.
TEST(InflateReport, FaultAfterTheDataEndedOrNot) {
  DeflateWriter cutShort;
  cutShort.Header().Fixed(false).Literals(Text("hi"));  // then zeros: a bad stored block
  const Outcome a = Inflate(cutShort.Finish(), 8);
  ExpectFault(a, INFLATE_FAULT_STORED_LENGTH);
  EXPECT_EQ(a.report.dataEnded, 1u);
  EXPECT_EQ(a.report.written, 2u);
  DeflateWriter damaged;
  damaged.Header().Fixed(false).Literals(Text("hi")).End().StoredRaw(true, 5, 0, Text("hello"));
  const Outcome b = Inflate(damaged.Finish(), 8);
  ExpectFault(b, INFLATE_FAULT_STORED_LENGTH);
  EXPECT_EQ(b.report.dataEnded, 0u);
  EXPECT_EQ(b.report.written, 2u);
}

TEST(InflateReport, FaultNames) {
  EXPECT_STREQ(InflateFaultName(INFLATE_FAULT_NONE), "INFLATE_FAULT_NONE");
  EXPECT_STREQ(InflateFaultName(INFLATE_FAULT_NOT_RUN), "INFLATE_FAULT_NOT_RUN");
  EXPECT_STREQ(InflateFaultName(INFLATE_FAULT_NOT_RUN + 1), "unknown");
}

TEST(InflateReport, DecodeReportsOnlyWhenTheInflaterRan) {
  InflateReport report;
  PngDecoder decoder;
  // No IDAT chunk: refused before inflating.
  PngInit(&decoder);
  ASSERT_EQ(AttachPngBytes(&decoder, PngBuilder().Signature().Ihdr(3, 2, 8, 0).Iend().bytes), 1u);
  EXPECT_EQ(PngDecodeReport(&decoder, &report), 0u);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_BADFILE));
  EXPECT_EQ(report.fault, DWORD(INFLATE_FAULT_NOT_RUN));
  PngRelease(&decoder);
  // A damaged stream: the decoder's own failure, with its cause.
  DeflateWriter bad;
  bad.Header(0x88, 0x1C).Stored(true, Bytes(8, 0));
  PngInit(&decoder);
  ASSERT_EQ(AttachPngBytes(&decoder, PngBuilder().Signature().Ihdr(3, 2, 8, 0).Idat(bad.Finish()).Iend().bytes), 1u);
  EXPECT_EQ(PngDecodeReport(&decoder, &report), 0u);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_BADFILE));
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_PARSED));
  EXPECT_EQ(decoder.raw, nullptr);
  EXPECT_EQ(report.fault, DWORD(INFLATE_FAULT_BAD_WINDOW));
  PngRelease(&decoder);
  // Decoded: as PngDecode, with the trailer the writer put there.
  DeflateWriter good;
  good.Header().Stored(true, Bytes{0, 10, 20, 30, 1, 5, 5, 5}).Adler();
  const Bytes zlib = good.Finish();
  PngInit(&decoder);
  ASSERT_EQ(AttachPngBytes(&decoder, PngBuilder().Signature().Ihdr(3, 2, 8, 0).Idat(zlib).Iend().bytes), 1u);
  ASSERT_EQ(PngDecodeReport(&decoder, &report), 1u);
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_DECODED));
  EXPECT_EQ(report.fault, DWORD(INFLATE_FAULT_NONE));
  EXPECT_EQ(report.written, 8u);
  EXPECT_EQ(report.dataSize - report.streamEnd, 4u);
  const size_t n = zlib.size();
  EXPECT_EQ(report.trailer, DWORD(zlib[n - 4]) << 24 | DWORD(zlib[n - 3]) << 16 |
                                DWORD(zlib[n - 2]) << 8 | zlib[n - 1]);
  // A second run is refused for the state, and says the inflater did not run.
  EXPECT_EQ(PngDecodeReport(&decoder, &report), 0u);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_STATE));
  EXPECT_EQ(report.fault, DWORD(INFLATE_FAULT_NOT_RUN));
  PngRelease(&decoder);
}

TEST(Inflate, WindowSizesUpTo32KAccepted) {
  for (int cinfo = 0; cinfo <= 8; ++cinfo) {
    SCOPED_TRACE(cinfo);
    uint8_t cmf = uint8_t(cinfo << 4 | 8);
    uint8_t flg = uint8_t(31 - (cmf * 256) % 31) % 31;  // a valid FCHECK
    DeflateWriter w;
    w.Header(cmf, flg).Stored(true, Text("ok")).Adler();
    Outcome outcome = Inflate(w.Finish(), 2);
    if (cinfo <= 7)
      ExpectInflated(outcome, Text("ok"));
    else
      ExpectFailed(outcome);
  }
}

// ---------------------------------------------------------------------------
// The byte source: IDAT runs, splits, bounds.

// Stored, fixed and dynamic blocks, so that splits fall inside LEN fields,
// Huffman codes and a dynamic header alike.
Bytes MixedStream() {
  DeflateWriter w;
  w.Header().Stored(false, Text("stored block"));
  w.Fixed(false).Literals(Text("fixed")).Match(10, 5).End();
  w.Dynamic(true, SmallLiterals(), {1, 1}).Literals(Text("ab")).Match(3, 2).End();
  return w.Adler().Finish();
}

Bytes MixedPlain() { return Text("stored blockfixedfixedfixedababa"); }

TEST(IdatReader, StreamSplitAnywhereInflatesIdentically) {
  Bytes zlib = MixedStream();
  size_t size = MixedPlain().size();
  ExpectInflated(Inflate(zlib, size), MixedPlain());
  for (size_t at = 0; at <= zlib.size(); ++at) {
    SCOPED_TRACE(at);
    ExpectInflated(Inflate(zlib, size, {at}), MixedPlain());
    ExpectInflated(Inflate(zlib, size, {at, at, at}), MixedPlain());  // empty IDATs between
  }
  // One byte per chunk, each followed by an empty chunk, and an empty
  // chunk first.
  std::vector<size_t> splits = {0};
  for (size_t at = 1; at < zlib.size(); ++at) {
    splits.push_back(at);
    splits.push_back(at);
  }
  ExpectInflated(Inflate(zlib, size, splits), MixedPlain());
}

TEST(IdatReader, OnlyExactIdatContinuesTheData) {
  Bytes zlib = MixedStream();
  size_t size = MixedPlain().size();
  for (size_t at : {size_t(1), size_t(14), size_t(20), zlib.size() - 6}) {
    SCOPED_TRACE(at);
    Bytes head(zlib.begin(), zlib.begin() + at), tail(zlib.begin() + at, zlib.end());
    // What the first part alone gives (here and there: success with fewer
    // bytes or failure).
    Outcome alone = Inflate(head, size);
    for (const char *type : {"iDAT", "IDAt", "IDBT", "IEND", "IDAU"}) {
      SCOPED_TRACE(type);
      PngBuilder png;
      png.Raw(PngStart()).Chunk("IDAT", head).Chunk(type, tail).Chunk("IDAT", tail).Iend();
      Outcome outcome = InflatePng(png.bytes, kFirstChunk, size);
      EXPECT_EQ(outcome.result, alone.result);
      EXPECT_EQ(outcome.error, alone.error);
      if (alone.result) {
        EXPECT_EQ(outcome.raw, alone.raw);
      }
    }
  }
}

TEST(IdatReader, FirstChunkOfOtherCaseGivesNoData) {
  DeflateWriter w;
  w.Header().Stored(true, Text("ok")).Adler();
  PngBuilder png;
  png.Raw(PngStart()).Chunk("iDAT", w.Finish()).Iend();
  ExpectFailed(InflatePng(png.bytes, kFirstChunk, 2));
}

TEST(IdatReader, ChunkNotWhollyInSourceEndsTheData) {
  // Stored data "ab" in the first chunk, "cd" in the second: if the second
  // is not read, the block reads zeros for it.
  DeflateWriter w;
  w.Header().Stored(true, Text("abcd"));
  Bytes zlib = w.Finish();
  PngBuilder png;
  png.Raw(PngStart()).Idat(zlib, {zlib.size() - 2});
  Bytes whole = png.bytes;
  ExpectInflated(InflatePng(whole, kFirstChunk, 4), Text("abcd"));
  // Cut by 1 to 13 bytes: the CRC, the data, the type, the length.
  for (size_t cut = 1; cut <= 14; ++cut) {
    SCOPED_TRACE(cut);
    Bytes shorter(whole.begin(), whole.end() - cut);
    ExpectInflated(InflatePng(shorter, kFirstChunk, 4), Text("ab"));
  }
  // A length that would run far past the source, also one that would wrap
  // a 32-bit sum around.
  for (uint32_t length : {100u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    PngBuilder bad;
    bad.Raw(PngStart()).Idat(Bytes(zlib.begin(), zlib.end() - 2));
    bad.ChunkWithLength("IDAT", length, Text("cd"));
    ExpectInflated(InflatePng(bad.bytes, kFirstChunk, 4), Text("ab"));
    PngBuilder first;
    first.Raw(PngStart()).ChunkWithLength("IDAT", length, zlib);
    ExpectFailed(InflatePng(first.bytes, kFirstChunk, 4));
  }
}

// ---------------------------------------------------------------------------
// Against a real deflate encoder.

#if !defined(_WIN32) && defined(BREVANE_HAVE_ZLIB)

Bytes Generate(int kind, size_t size) {
  Bytes out(size);
  uint32_t seed = 12345u + uint32_t(kind);
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const char *words[] = {"filter ", "scanline ", "IDAT ", "deflate ", "pixel ", "\n"};
  for (size_t i = 0; i < size;) {
    switch (kind) {
      case 0:  // noise: mostly stored or literals
        out[i++] = uint8_t(next() >> 24);
        break;
      case 1: {  // words: matches of all lengths and distances
        const char *word = words[(next() >> 16) % 6];
        for (size_t k = 0; word[k] && i < size; ++k) out[i++] = uint8_t(word[k]);
        break;
      }
      case 2: {  // runs: distance 1 and long matches
        uint8_t value = uint8_t(next() >> 28);
        size_t run = (next() >> 20) % 700;
        for (size_t k = 0; k < run && i < size; ++k) out[i++] = value;
        break;
      }
      default:  // image-like rows: filter byte and a gradient with noise
        out[i] = uint8_t(i % 301 == 0 ? (next() >> 30) : (i / 7 + ((next() >> 29) & 1)));
        ++i;
    }
  }
  return out;
}

Bytes Compress(const Bytes &data, int level, int windowBits, int strategy) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, uLong(data.size())) + 16);
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Inflate, RoundTripWithZlib) {
  const size_t kSize = 70000;  // beyond a 32K window and a 64K stored block
  const struct {
    int level, windowBits, strategy;
  } kSettings[] = {
      {0, 15, Z_DEFAULT_STRATEGY}, {1, 15, Z_DEFAULT_STRATEGY}, {6, 15, Z_DEFAULT_STRATEGY},
      {9, 15, Z_DEFAULT_STRATEGY}, {9, 9, Z_DEFAULT_STRATEGY},  {6, 12, Z_FILTERED},
      {6, 15, Z_HUFFMAN_ONLY},     {6, 15, Z_RLE},              {6, 15, Z_FIXED},
  };
  for (int kind = 0; kind < 4; ++kind) {
    Bytes data = Generate(kind, kSize);
    for (const auto &s : kSettings) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " level " << s.level << " window "
                                      << s.windowBits << " strategy " << s.strategy);
      Bytes zlib = Compress(data, s.level, s.windowBits, s.strategy);
      ExpectInflated(Inflate(zlib, kSize), data);
      // Split in uneven chunks, with an empty one.
      std::vector<size_t> splits;
      for (size_t at = 1; at < zlib.size(); at += 1 + (at * 7919) % 4093) splits.push_back(at);
      splits.push_back(splits.back());
      ExpectInflated(Inflate(zlib, kSize, splits), data);
    }
  }
}

const char *const kSkinArtwork[] = {"note.png", "icons.png", "glyphs.png", "buttons.png"};

Bytes ReadSkinArtwork(const char *name) {
  Bytes png;
  EXPECT_TRUE(ReadWholeFile(std::string(BREVANE_SOURCE_DIR) + "/skin/" + name, png));
  return png;
}

// The IDAT data of a PNG joined.
Bytes JoinedIdat(const Bytes &png) {
  Bytes zlib;
  for (size_t at = 8; at + 12 <= png.size();) {
    size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 |
                    size_t(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
      zlib.insert(zlib.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  return zlib;
}

// The skin's own artwork, decoded through the whole decoder, against zlib
// over the same IDAT data.
TEST(Inflate, SkinArtworkMatchesZlib) {
  std::vector<size_t> sizes;
  for (const char *name : kSkinArtwork) {
    SCOPED_TRACE(name);
    const Bytes png = ReadSkinArtwork(name);
    const Bytes zlib = JoinedIdat(png);
    PngDecoder decoder;
    ASSERT_EQ(AttachAndDecode(&decoder, png), 1u);
    Bytes expected(decoder.rawSize + 1);
    uLongf expectedSize = uLongf(expected.size());
    ASSERT_EQ(uncompress(expected.data(), &expectedSize, zlib.data(), uLong(zlib.size())), Z_OK);
    expected.resize(expectedSize);
    EXPECT_EQ(Bytes(decoder.raw, decoder.raw + decoder.rawSize), expected);
    sizes.push_back(decoder.rawSize);
    PngRelease(&decoder);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<size_t>{948, 6924, 7184, 120200}));
}

// The form of the symbol loop that decoded each stream, at this build's
// word size: the note's shape (2- to 4-bit length codes, then literals of
// 6 to 9 bits) reaches the form of two counted groups with a 32-bit word.
TEST(InflateReport, SymbolLoopOfEachStream) {
  auto bit = [](InflateSymbolLoop loop) { return DWORD(1) << loop; };
  const bool narrow = kInflateBitWordBits == 32;
  const struct {
    const char *name;
    DWORD loops32, loops64;
  } kArtwork[] = {
      {"note.png", bit(INFLATE_LOOP_TWO_GROUPS), bit(INFLATE_LOOP_COUNTED_DISTANCE)},
      // A dynamic block, then an empty fixed final block.
      {"icons.png", bit(INFLATE_LOOP_COUNTED_DISTANCE) | bit(INFLATE_LOOP_FIXED),
       bit(INFLATE_LOOP_COUNTED_DISTANCE) | bit(INFLATE_LOOP_FIXED)},
      {"glyphs.png", bit(INFLATE_LOOP_FIXED), bit(INFLATE_LOOP_FIXED)},
      {"buttons.png", bit(INFLATE_LOOP_CHAINS), bit(INFLATE_LOOP_CHAINS)},
  };
  for (const auto &c : kArtwork) {
    SCOPED_TRACE(c.name);
    PngDecoder decoder;
    InflateReport report;
    PngInit(&decoder);
    ASSERT_EQ(AttachPngBytes(&decoder, ReadSkinArtwork(c.name)), 1u);
    ASSERT_EQ(PngDecodeReport(&decoder, &report), 1u);
    EXPECT_EQ(report.symbolLoops, narrow ? c.loops32 : c.loops64);
    PngRelease(&decoder);
  }
  // Hand-made codes for the other forms (the same at both word sizes).
  std::vector<int> literals288(288);
  for (int s = 0; s < 288; ++s) literals288[s] = s < 224 ? 8 : 9;
  const struct {
    const char *name;
    std::vector<int> literals, distances;
    InflateSymbolLoop loop;
  } kCodes[] = {
      {"2-bit literal/length and 1-bit distance codes", SmallLiterals(), {1, 1},
       INFLATE_LOOP_COUNTED_LITERALS},
      {"distance codes spread over four lengths", SmallLiterals(), SpreadDistances(),
       INFLATE_LOOP_COUNTED_LITERALS},
      {"one distance code of 1 bit: incomplete", SmallLiterals(), {1}, INFLATE_LOOP_ANY},
      {"HLIT 288", literals288, std::vector<int>(30, 5), INFLATE_LOOP_ANY},
  };
  for (const auto &c : kCodes) {
    SCOPED_TRACE(c.name);
    DeflateWriter w;
    w.Header().Dynamic(true, c.literals, c.distances).Literal('a').Match(3, 1).End().Adler();
    const Outcome outcome = Inflate(w.Finish(), 4);
    ExpectInflated(outcome, Text("aaaa"));
    EXPECT_EQ(outcome.report.symbolLoops, bit(c.loop));
  }
}

// What a tool checks before it takes a picture: on the artwork as it is,
// the stream ends in its final block with a true Adler-32 after it and no
// data behind; cut anywhere from 10 % to 90 % of the way, the report says
// the data ran out, whatever the zero bits then decode to (most of these
// cuts still fill raw to its last byte, with a repeated match).
TEST(InflateReport, SkinArtworkWholeAndCut) {
  for (const char *name : kSkinArtwork) {
    SCOPED_TRACE(name);
    const Bytes png = ReadSkinArtwork(name);
    PngDecoder decoder;
    InflateReport report;
    PngInit(&decoder);
    ASSERT_EQ(AttachPngBytes(&decoder, png), 1u);
    ASSERT_EQ(PngDecodeReport(&decoder, &report), 1u);
    EXPECT_EQ(report.fault, DWORD(INFLATE_FAULT_NONE));
    EXPECT_EQ(report.dataEnded, 0u);
    EXPECT_EQ(report.written, decoder.rawSize);
    EXPECT_EQ(report.dataSize - report.streamEnd, 4u);
    EXPECT_EQ(report.trailer, DWORD(adler32(adler32(0, nullptr, 0), decoder.raw, decoder.rawSize)));
    const DWORD rawSize = decoder.rawSize;
    PngRelease(&decoder);
    const Bytes zlib = JoinedIdat(png);
    for (size_t tenths = 1; tenths <= 9; ++tenths) {
      SCOPED_TRACE(tenths);
      const Bytes head(zlib.begin(), zlib.begin() + zlib.size() * tenths / 10);
      const Outcome outcome = Inflate(head, rawSize);
      EXPECT_EQ(outcome.report.dataEnded, 1u);
    }
  }
}

#endif

// ---------------------------------------------------------------------------
// PngDecode.

// A 3 x 2 8-bit grey image: two rows of a filter byte and 3 samples.
const Bytes kRaw = {0, 10, 20, 30, 1, 5, 5, 5};

Bytes GreyPng(const Bytes &zlib) {
  return PngBuilder().Signature().Ihdr(3, 2, 8, 0).Idat(zlib).Iend().bytes;
}

TEST(PngDecode, DecodesOnceFromParsed) {
  Bytes png = MakePng(3, 2, 8, 0, 0, kRaw);
  PngDecoder decoder;
  ASSERT_EQ(AttachAndDecode(&decoder, png), 1u);
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_DECODED));
  EXPECT_EQ(decoder.error, DWORD(PNG_OK));
  ASSERT_EQ(decoder.rawSize, kRaw.size());
  ASSERT_NE(decoder.raw, nullptr);
  EXPECT_EQ(Bytes(decoder.raw, decoder.raw + decoder.rawSize), kRaw);
  // Again: refused for its state, the buffer stays.
  BYTE *raw = decoder.raw;
  EXPECT_EQ(PngDecode(&decoder), 0u);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_STATE));
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_DECODED));
  EXPECT_EQ(decoder.raw, raw);
  PngRelease(&decoder);
}

TEST(PngDecode, RefusedBeforeAttach) {
  PngDecoder decoder;
  PngInit(&decoder);
  EXPECT_EQ(PngDecode(&decoder), 0u);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_STATE));
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_EMPTY));
  EXPECT_EQ(decoder.raw, nullptr);
}

TEST(PngDecode, NoIdatFailsAllocatingNothing) {
  Bytes png = PngBuilder().Signature().Ihdr(3, 2, 8, 0).Iend().bytes;
  PngDecoder decoder;
  PngInit(&decoder);
  ASSERT_EQ(AttachPngBytes(&decoder, png), 1u);
#ifndef _WIN32
  unsigned allocations = PlatformAllocationCount();
#endif
  EXPECT_EQ(PngDecode(&decoder), 0u);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_BADFILE));
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_PARSED));
  EXPECT_EQ(decoder.raw, nullptr);
#ifndef _WIN32
  EXPECT_EQ(PlatformAllocationCount(), allocations);
#endif
  PngRelease(&decoder);
}

TEST(PngDecode, FailedInflateFreesAndStaysParsed) {
  DeflateWriter w;
  w.Header(0x88, 0x1C).Stored(true, kRaw);  // CINFO 8
  Bytes png = GreyPng(w.Finish());
  PngDecoder decoder;
  PngInit(&decoder);
  ASSERT_EQ(AttachPngBytes(&decoder, png), 1u);
#ifndef _WIN32
  unsigned outstanding = PlatformOutstandingBlocks();
#endif
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(PngDecode(&decoder), 0u);
    EXPECT_EQ(decoder.error, DWORD(PNG_ERR_BADFILE));
    EXPECT_EQ(decoder.state, DWORD(PNG_STATE_PARSED));
    EXPECT_EQ(decoder.raw, nullptr);
#ifndef _WIN32
    EXPECT_EQ(PlatformOutstandingBlocks(), outstanding);
#endif
  }
  PngRelease(&decoder);
}

TEST(PngDecode, ShortDataLeavesZerosInRaw) {
  DeflateWriter w;
  w.Header().Fixed(true).Literals({0, 10, 20});  // ends inside the final block
  Bytes png = GreyPng(w.Finish());
  PngDecoder decoder;
  ASSERT_EQ(AttachAndDecode(&decoder, png), 1u);
  ASSERT_EQ(decoder.rawSize, 8u);
  EXPECT_EQ(Bytes(decoder.raw, decoder.raw + 8), (Bytes{0, 10, 20, 0, 0, 0, 0, 0}));
  PngRelease(&decoder);
}

#ifndef _WIN32
TEST(PngDecode, RefusedRawBufferThenRerun) {
  Bytes png = MakePng(3, 2, 8, 0, 0, kRaw);
  PngDecoder decoder;
  PngInit(&decoder);
  ASSERT_EQ(AttachPngBytes(&decoder, png), 1u);
  unsigned outstanding = PlatformOutstandingBlocks();
  PlatformFailAllocationAt(1);
  EXPECT_EQ(PngDecode(&decoder), 0u);
  PlatformFailAllocationAt(0);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_NOMEM));
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_PARSED));
  EXPECT_EQ(decoder.raw, nullptr);
  EXPECT_EQ(PlatformOutstandingBlocks(), outstanding);
  // A failed decode may be run again.
  ASSERT_EQ(PngDecode(&decoder), 1u);
  EXPECT_EQ(Bytes(decoder.raw, decoder.raw + decoder.rawSize), kRaw);
  PngRelease(&decoder);
  EXPECT_EQ(PlatformOutstandingBlocks(), outstanding);
}
#endif

}  // namespace
