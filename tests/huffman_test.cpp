// HuffmanTable layout and symbol decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "png/inflate/huffman.h"
#include "png/inflate/symbol_loop.h"
#include "tests/support/deflate_writer.h"

namespace {

struct Table {
  std::vector<WORD> cells;
  DWORD maxLength;
};

Table Build(const std::vector<BYTE> &lengths, DWORD maxLength) {
  std::vector<WORD> counts(maxLength + 1, 0);
  for (BYTE length : lengths) counts[length]++;
  counts[0] = 0;
  Table table{std::vector<WORD>(HUFFMAN_TABLE_CELLS(maxLength, lengths.size()), 0xEEEE),
              maxLength};
  HuffmanTableBuild(table.cells.data(), lengths.data(), counts.data(), DWORD(lengths.size()),
                    maxLength);
  return table;
}

// Entry L as the 32-bit value stored in memory.
uint32_t Entry(const Table &table, DWORD length) {
  uint32_t value;
  std::memcpy(&value, &table.cells[2 * (length - 1)], 4);
  return value;
}

// A code of n bits, most significant first, as the bit buffer holds it.
uint64_t AsBits(uint32_t code, int n) {
  uint64_t bits = 0;
  for (int i = 0; i < n; ++i) bits |= uint64_t((code >> (n - 1 - i)) & 1u) << i;
  return bits;
}

DWORD Decode(const Table &table, uint64_t bits, DWORD *used) {
  return HuffmanDecode(table.cells.data(), table.maxLength, bits, used);
}

// The RFC 1951 example: A-H with lengths 3 3 3 3 3 2 4 4, codes
// A 010, B 011, C 100, D 101, E 110, F 00, G 1110, H 1111.
TEST(HuffmanTable, LayoutOfSmallAlphabet) {
  Table table = Build({3, 3, 3, 3, 3, 2, 4, 4}, 4);
  // Entries: length 1 unused; limits 1, 7, 16; groups at cells 8, 9, 14,
  // each offset counted from the entry's high half (cells 3, 5, 7).
  EXPECT_EQ(Entry(table, 1), 0u);
  EXPECT_EQ(Entry(table, 2), (5u << 16) | 1u);
  EXPECT_EQ(Entry(table, 3), (4u << 16) | 7u);
  EXPECT_EQ(Entry(table, 4), (7u << 16) | 16u);
  // Groups in ascending length, descending symbol number.
  std::vector<WORD> groups(table.cells.begin() + 8, table.cells.end());
  EXPECT_EQ(groups, (std::vector<WORD>{5, 4, 3, 2, 1, 0, 7, 6}));
}

TEST(HuffmanTable, DecodesEveryCodeOfSmallAlphabet) {
  Table table = Build({3, 3, 3, 3, 3, 2, 4, 4}, 4);
  const struct {
    uint32_t code;
    int bits;
    DWORD symbol;
  } kCodes[] = {{2, 3, 0}, {3, 3, 1}, {4, 3, 2}, {5, 3, 3}, {6, 3, 4}, {0, 2, 5}, {14, 4, 6}, {15, 4, 7}};
  for (const auto &c : kCodes) {
    DWORD used = 0;
    // Bits beyond the code must not matter.
    EXPECT_EQ(Decode(table, AsBits(c.code, c.bits) | (0xFFull << c.bits), &used), c.symbol);
    EXPECT_EQ(used, DWORD(c.bits));
  }
}

TEST(HuffmanTable, FixedLiteralLengthCode) {
  std::vector<BYTE> lengths(288);
  for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  Table table = Build(lengths, 9);
  for (DWORD length = 1; length <= 6; ++length) EXPECT_EQ(Entry(table, length), 0u) << length;
  EXPECT_EQ(Entry(table, 7) & 0xFFFF, 24u);   // 0000000 .. 0010111
  EXPECT_EQ(Entry(table, 8) & 0xFFFF, 200u);  // 00110000 .. 11000111
  EXPECT_EQ(Entry(table, 9) & 0xFFFF, 512u);  // 110010000 .. 111111111
  // The codes of RFC 1951 section 3.2.6, each decoded back.
  for (DWORD s = 0; s < 288; ++s) {
    uint32_t code;
    int bits;
    if (s < 144) code = 0x30 + s, bits = 8;
    else if (s < 256) code = 0x190 + (s - 144), bits = 9;
    else if (s < 280) code = s - 256, bits = 7;
    else code = 0xC0 + (s - 280), bits = 8;
    DWORD used = 0;
    ASSERT_EQ(Decode(table, AsBits(code, bits), &used), s);
    EXPECT_EQ(used, DWORD(bits)) << s;
  }
}

// Lengths 1 to 14 once and 15 twice: complete, with the largest limit
// there is (2^15) in the last entry.
TEST(HuffmanTable, LongestCodesFillSixteenBitLimit) {
  std::vector<BYTE> lengths;
  for (BYTE length = 1; length <= 15; ++length) lengths.push_back(length);
  lengths.push_back(15);
  Table table = Build(lengths, 15);
  EXPECT_EQ(Entry(table, 15) & 0xFFFF, 0x8000u);
  DWORD used = 0;
  EXPECT_EQ(Decode(table, AsBits(0x7FFF, 15), &used), 15u);
  EXPECT_EQ(used, 15u);
  EXPECT_EQ(Decode(table, AsBits(0x7FFE, 15), &used), 14u);
  EXPECT_EQ(Decode(table, AsBits(0, 1), &used), 0u);
  EXPECT_EQ(used, 1u);
}

TEST(HuffmanTable, SequenceMatchingNoCodeGivesNoSymbol) {
  DWORD used = 99;
  // Incomplete: 0 and 10 are codes, 11 is none.
  Table incomplete = Build({1, 0, 2}, 15);
  EXPECT_EQ(Decode(incomplete, AsBits(2, 2), &used), 2u);
  EXPECT_EQ(Decode(incomplete, AsBits(3, 2), &used), kHuffmanNoSymbol);
  EXPECT_EQ(Decode(incomplete, ~0ull, &used), kHuffmanNoSymbol);
  // No code at all.
  Table empty = Build({0, 0, 0, 0}, 15);
  EXPECT_EQ(Decode(empty, 0, &used), kHuffmanNoSymbol);
  EXPECT_EQ(Decode(empty, ~0ull, &used), kHuffmanNoSymbol);
}

TEST(HuffmanTable, OverSubscribedCounts) {
  const struct {
    std::vector<WORD> counts;  // index 0 to 15
    bool over;
  } kCases[] = {
      {{0, 2}, false},                           // complete
      {{0, 3}, true},                            // three 1-bit codes
      {{0, 1, 2, 1}, true},                      // 1/2 + 2/4 + 1/8
      {{0, 0, 0, 0, 0, 0, 0, 24, 152, 112}, false},  // the fixed code
      {{0, 1}, false},                           // incomplete is not over
      {{}, false},                               // no code
      {{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, true},
  };
  for (const auto &c : kCases) {
    std::vector<WORD> counts = c.counts;
    counts.resize(16, 0);
    EXPECT_EQ(HuffmanCountsOverSubscribed(counts.data(), 15), c.over);
  }
}


// ---------------------------------------------------------------------------
// The decoders the inflater runs (HuffmanDecodeAligned for any code,
// HuffmanDecodeComplete with HuffmanShiftLimits for complete ones), each
// against every code of a table of alphabets, with set bits after the code
// that must not matter.

struct AlphabetCase {
  const char *name;
  std::vector<BYTE> lengths;
  DWORD maxLength;
  bool complete;
  std::vector<std::pair<uint32_t, int>> unmatched;  // bit sequences that are no code
};

// Lengths from (length, how many symbols) pairs, symbols numbered in order.
std::vector<BYTE> FromCounts(std::initializer_list<std::pair<int, int>> counts) {
  std::vector<BYTE> lengths;
  for (const auto &c : counts) lengths.insert(lengths.end(), size_t(c.second), BYTE(c.first));
  return lengths;
}

std::vector<AlphabetCase> Alphabets() {
  std::vector<BYTE> fixed(288);
  for (int s = 0; s < 288; ++s) fixed[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  std::vector<BYTE> oneToFifteen;  // 1 to 14 once, 15 twice
  for (BYTE length = 1; length <= 15; ++length) oneToFifteen.push_back(length);
  oneToFifteen.push_back(15);
  std::vector<BYTE> threeToFifteen(7, 3);  // shortest 3, longest 15
  for (BYTE length = 4; length <= 15; ++length) threeToFifteen.push_back(length);
  threeToFifteen.push_back(15);
  // 3 to 7 bits, complete: 6/8 + 3/16 + 1/32 + 1/64 + 2/128.
  const std::vector<BYTE> codeLengthCode = {3, 3, 3, 3, 3, 3, 4, 4, 4, 5, 6, 7, 7,
                                            0, 0, 0, 0, 0, 0};
  return {
      {"rfc example", {3, 3, 3, 3, 3, 2, 4, 4}, 4, true, {}},
      // Gaps in the lengths in use: between the counted groups, inside the
      // first, and among the second's, where each place must take its own
      // length rather than the one after the place before.
      {"gaps: 2, 5 and 9 bits", FromCounts({{2, 3}, {5, 7}, {9, 16}}), 15, true, {}},
      {"a gap inside the first three lengths", FromCounts({{3, 6}, {5, 8}}), 15, true, {}},
      {"2 to 4 bits, then 6, 8, 9, 11, 13 and 15",
       FromCounts({{2, 1}, {3, 1}, {4, 2}, {6, 8}, {8, 40}, {9, 100}, {11, 40}, {13, 28}, {15, 16}}),
       15, true, {}},
      {"incomplete: 1, 3, 6 and 15 bits", FromCounts({{1, 1}, {3, 1}, {6, 1}, {15, 1}}), 15, false,
       {{0x7, 3}, {0x7FFF, 15}}},
      {"fixed literal/length", fixed, 9, true, {}},
      {"lengths 1 to 15", oneToFifteen, 15, true, {}},
      {"lengths 3 to 15", threeToFifteen, 15, true, {}},
      {"code-length code", codeLengthCode, 7, true, {}},
      {"one 1-bit code", {0, 1}, 15, false, {{1, 1}, {0x7FFF, 15}}},
      {"incomplete, one 15-bit code missing", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       15, false, {{0x7FFF, 15}}},
      {"no code", {0, 0, 0}, 15, false, {{0, 15}, {0x7FFF, 15}}},
  };
}

std::vector<WORD> CountsOf(const std::vector<BYTE> &lengths) {
  std::vector<WORD> counts(16, 0);
  for (BYTE length : lengths) counts[length]++;
  counts[0] = 0;
  return counts;
}

// The n-bit code left-aligned in a word of `W` bits, ones below it.
template <typename W>
W LeftAligned(uint32_t code, int n) {
  const int width = int(8 * sizeof(W));
  return W(W(code) << (width - n)) | (W(~W(0)) >> n);
}

// HuffmanDecodeComplete with none, one or two counted groups; 3: the
// distance code's search, whose group runs past the first three lengths.
template <DWORD kMaxLength, typename Word>
DWORD DecodeComplete(DWORD groups, const HuffmanSearch *search, Word mirrored, DWORD *used) {
  switch (groups) {
    case 0: return HuffmanDecodeComplete<kMaxLength, 0>(search, mirrored, used);
    case 1: return HuffmanDecodeComplete<kMaxLength, 1>(search, mirrored, used);
    case 2: return HuffmanDecodeComplete<kMaxLength, 2>(search, mirrored, used);
    default: return HuffmanDecodeDistance<kMaxLength>(search, mirrored, used);
  }
}

// The search of a table, which holds its own copy of it.
void ShiftLimits(const Table &table, DWORD shortest, DWORD maxLength, HuffmanSearch *search) {
  ASSERT_LE(table.cells.size(), size_t(kHuffmanSearchCells));
  std::copy(table.cells.begin(), table.cells.end(), search->table);
  HuffmanShiftLimits(search, shortest, maxLength);
}

template <DWORD kMaxLength>
void ExpectProductionDecoders(const AlphabetCase &c) {
  SCOPED_TRACE(c.name);
  Table table = Build(c.lengths, kMaxLength);
  const std::vector<WORD> counts = CountsOf(c.lengths);
  EXPECT_EQ(HuffmanCountsComplete(counts.data(), kMaxLength), c.complete);
  const DWORD shortest = HuffmanShortestLength(counts.data(), kMaxLength);
  HuffmanSearch search;
  ShiftLimits(table, shortest, kMaxLength, &search);

  std::vector<int> lengths(c.lengths.begin(), c.lengths.end());
  const CanonicalCode code = MakeCanonicalCode(lengths);
  for (DWORD symbol = 0; symbol < c.lengths.size(); ++symbol) {
    const int n = c.lengths[symbol];
    if (n == 0) continue;
    SCOPED_TRACE(::testing::Message() << "symbol " << symbol << ", " << n << " bits");
    DWORD used = 0;
    EXPECT_EQ(HuffmanDecodeAligned<kMaxLength>(table.cells.data(), shortest,
                                               LeftAligned<uint16_t>(code.codes[symbol], n), &used),
              symbol);
    EXPECT_EQ(used, DWORD(n));
    if (!c.complete) continue;
    for (DWORD counted : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << counted << " counted groups");
      used = 0;
      EXPECT_EQ(DecodeComplete<kMaxLength>(counted, &search,
                                           LeftAligned<uint32_t>(code.codes[symbol], n), &used),
                symbol);
      EXPECT_EQ(used, DWORD(n));
      used = 0;
      EXPECT_EQ(DecodeComplete<kMaxLength>(counted, &search,
                                           LeftAligned<uint64_t>(code.codes[symbol], n), &used),
                symbol);
      EXPECT_EQ(used, DWORD(n));
    }
  }
  for (const auto &sequence : c.unmatched) {
    DWORD used = 0;
    EXPECT_EQ(HuffmanDecodeAligned<kMaxLength>(
                  table.cells.data(), shortest,
                  LeftAligned<uint16_t>(sequence.first, sequence.second), &used),
              kHuffmanNoSymbol)
        << "sequence " << sequence.first;
  }
}

TEST(HuffmanDecoders, ProductionDecodersMatchEveryCode) {
  for (const AlphabetCase &c : Alphabets()) {
    switch (c.maxLength) {
      case 4: ExpectProductionDecoders<4>(c); break;
      case 7: ExpectProductionDecoders<7>(c); break;
      case 9: ExpectProductionDecoders<9>(c); break;
      default: ExpectProductionDecoders<15>(c); break;
    }
  }
}

// The search lists the three lengths from the shortest on, then only the
// lengths in use, each with its window; the counted search counts the
// limits a code passes, so the windows must never drop, and the places past
// the longest length give that length.
TEST(HuffmanDecoders, ShiftedLimitsListTheLengthsInUse) {
  for (const AlphabetCase &c : Alphabets()) {
    SCOPED_TRACE(c.name);
    Table table = Build(c.lengths, c.maxLength);
    const std::vector<WORD> counts = CountsOf(c.lengths);
    const DWORD shortest = HuffmanShortestLength(counts.data(), c.maxLength);
    if (shortest > c.maxLength) continue;
    HuffmanSearch search;
    ShiftLimits(table, shortest, c.maxLength, &search);
    const DWORD *last = search.lastWindow;
    DWORD k = 0;
    for (DWORD length = shortest; length <= c.maxLength; ++length) {
      if (counts[length] == 0) {
        if (length < shortest + kHuffmanCountedLengths) {
          EXPECT_EQ(search.length[k], length) << "place " << k;
          ++k;
        }
        continue;
      }
      const uint64_t limit = table.cells[2 * (length - 1)];
      EXPECT_EQ(search.length[k], length) << "place " << k;
      EXPECT_EQ(last[k], (limit << (32 - length)) - 1) << "length " << length;
      ++k;
    }
    for (DWORD place = 1; place < kHuffmanShiftedLimits; ++place) {
      EXPECT_GE(last[place], last[place - 1]) << "place " << place;
      if (place >= k) {
        EXPECT_EQ(search.length[place], search.length[k - 1]) << "place " << place;
      }
    }
  }
}

// The form of the symbol loop for a block's codes: the first lengths
// counted when the three from the shortest on hold at least 14/16 of the
// code space; with a 32-bit word, two groups of the literal/length code
// when the next four in use make it up and no literal is among the first
// three lengths, with the distance code counted; none for codes that are
// incomplete or hold symbols without a base.
TEST(SymbolLoop, ChosenFromTheCodes) {
  const std::vector<WORD> kCountedDistance = {0, 0, 0, 4, 4, 8};        // 4/8 + 4/16 + 8/32
  const std::vector<WORD> kChainDistance = {0, 0, 1, 1, 1, 18};         // 7/16, then 18/32
  const std::vector<WORD> kIncompleteDistance = {0, 0, 0, 4, 4, 7};     // 1/32 short
  const struct {
    const char *name;
    std::vector<WORD> literalCounts;  // lengths 0 to 15
    bool literalsFirst;               // the literals take the first (lowest) codes
    std::vector<WORD> distanceCounts;
    DWORD literalAlphabet, distanceAlphabet;
    InflateSymbolLoop loop32, loop64;
  } kCases[] = {
      {"exactly 14/16 in lengths 3 to 5", {0, 0, 0, 5, 4, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
       kCountedDistance, 286, 30, INFLATE_LOOP_COUNTED_LITERALS, INFLATE_LOOP_COUNTED_LITERALS},
      {"just under 14/16, no literal in the first three, the rest in the fourth",
       {0, 0, 0, 5, 3, 1, 10}, false, kCountedDistance, 286, 30, INFLATE_LOOP_TWO_GROUPS,
       INFLATE_LOOP_COUNTED_DISTANCE},
      {"the same with literals among the first three", {0, 0, 0, 5, 3, 1, 10}, true,
       kCountedDistance, 286, 30, INFLATE_LOOP_COUNTED_DISTANCE, INFLATE_LOOP_COUNTED_DISTANCE},
      {"two groups' shape, distance not counted", {0, 0, 0, 5, 3, 1, 10}, false, kChainDistance,
       286, 30, INFLATE_LOOP_CHAINS, INFLATE_LOOP_CHAINS},
      {"unused lengths among the first three", {0, 0, 2, 0, 8}, true, kChainDistance, 286, 30,
       INFLATE_LOOP_COUNTED_LITERALS, INFLATE_LOOP_COUNTED_LITERALS},
      {"14/16 only past the next four in use", {0, 0, 1, 1, 1, 1, 1, 1, 1, 258}, false,
       kCountedDistance, 286, 30, INFLATE_LOOP_COUNTED_DISTANCE, INFLATE_LOOP_COUNTED_DISTANCE},
      {"literal/length symbols 286 and 287 in the alphabet", {0, 0, 0, 5, 4, 0, 8}, true,
       kCountedDistance, 287, 30, INFLATE_LOOP_ANY, INFLATE_LOOP_ANY},
      {"distance codes 30 and 31 in the alphabet", {0, 0, 0, 5, 4, 0, 8}, true, kCountedDistance,
       286, 31, INFLATE_LOOP_ANY, INFLATE_LOOP_ANY},
      {"an incomplete distance code", {0, 0, 0, 5, 4, 0, 8}, true, kIncompleteDistance, 286, 30,
       INFLATE_LOOP_ANY, INFLATE_LOOP_ANY},
  };
  auto shapeOf = [](std::vector<WORD> counts, bool lowFirst, DWORD alphabet) {
    counts.resize(16, 0);
    // Symbols numbered up from 0 or down from the alphabet's top, length by length.
    std::vector<BYTE> lengths(alphabet, 0);
    DWORD next = 0;
    for (DWORD length = 1; length <= 15; ++length)
      for (WORD i = 0; i < counts[length]; ++i, ++next)
        lengths[lowFirst ? next : alphabet - 1 - next] = BYTE(length);
    std::vector<WORD> table(HUFFMAN_TABLE_CELLS(15, alphabet));
    HuffmanTableBuild(table.data(), lengths.data(), counts.data(), alphabet, 15);
    CodeShape shape;
    MeasureCode(table.data(), counts.data(), alphabet, 15, &shape);
    return shape;
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    const CodeShape literal = shapeOf(c.literalCounts, c.literalsFirst, c.literalAlphabet);
    const CodeShape distance = shapeOf(c.distanceCounts, true, c.distanceAlphabet);
    EXPECT_EQ(ChooseSymbolLoop(literal, distance), kInflateBitWordBits == 32 ? c.loop32 : c.loop64);
  }
}

}  // namespace
