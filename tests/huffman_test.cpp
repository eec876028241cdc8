// HuffmanTable layout and symbol decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "png/inflate/huffman.h"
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

// HuffmanDecodeComplete with none, one or two counted groups.
template <DWORD kMaxLength, typename Word>
DWORD DecodeComplete(DWORD groups, const WORD *table, const HuffmanSearch *search, Word mirrored,
                     DWORD *used) {
  switch (groups) {
    case 0: return HuffmanDecodeComplete<kMaxLength, 0>(table, search, mirrored, used);
    case 1: return HuffmanDecodeComplete<kMaxLength, 1>(table, search, mirrored, used);
    default: return HuffmanDecodeComplete<kMaxLength, 2>(table, search, mirrored, used);
  }
}

template <DWORD kMaxLength>
void ExpectProductionDecoders(const AlphabetCase &c) {
  SCOPED_TRACE(c.name);
  Table table = Build(c.lengths, kMaxLength);
  const std::vector<WORD> counts = CountsOf(c.lengths);
  EXPECT_EQ(HuffmanCountsComplete(counts.data(), kMaxLength), c.complete);
  const DWORD shortest = HuffmanShortestLength(counts.data(), kMaxLength);
  HuffmanSearch search;
  HuffmanShiftLimits(table.cells.data(), shortest, kMaxLength, &search);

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
    for (DWORD counted : {0u, 1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << counted << " counted groups");
      used = 0;
      EXPECT_EQ(DecodeComplete<kMaxLength>(counted, table.cells.data(), &search,
                                           LeftAligned<uint32_t>(code.codes[symbol], n), &used),
                symbol);
      EXPECT_EQ(used, DWORD(n));
      used = 0;
      EXPECT_EQ(DecodeComplete<kMaxLength>(counted, table.cells.data(), &search,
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
    HuffmanShiftLimits(table.cells.data(), shortest, c.maxLength, &search);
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

// One counted group when the three lengths from the shortest on hold at
// least 14/16 of the code space, two when the next four in use make it up,
// else none.
TEST(HuffmanDecoders, CountedGroupsChoice) {
  const struct {
    const char *name;
    std::vector<WORD> counts;  // lengths 0 to 15
    DWORD groups;
  } kCases[] = {
      {"fixed literal/length: lengths 7 to 9 hold all", {0, 0, 0, 0, 0, 0, 0, 24, 152, 112}, 1},
      {"exactly 14/16 in lengths 3 to 5", {0, 0, 0, 5, 4, 0, 8}, 1},
      {"just under 14/16 in three, the rest in the fourth", {0, 0, 0, 5, 3, 1, 10}, 2},
      {"unused lengths past the first three skipped", {0, 0, 2, 0, 0, 0, 32}, 2},
      {"unused lengths among the first three", {0, 0, 2, 0, 8}, 1},
      {"short length codes, 8- and 9-bit literals",
       {0, 0, 1, 1, 2, 0, 1, 2, 82, 48, 37, 15, 25, 31, 18, 8}, 2},
      {"14/16 only past the next four in use", {0, 0, 1, 1, 1, 1, 1, 1, 1, 224}, 0},
      {"no code", {0}, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<WORD> counts = c.counts;
    counts.resize(16, 0);
    EXPECT_EQ(HuffmanCountedGroups(counts.data(), HuffmanShortestLength(counts.data(), 15), 15),
              c.groups);
  }
}

}  // namespace
