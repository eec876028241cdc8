// Canonical Huffman decoding tables (HuffmanTable) and symbol decoding.
//
// A HuffmanTable for an alphabet whose longest code has M bits is one
// contiguous run of 16-bit cells in two parts:
//   1. M entries of 32 bits, entry L (code length L, 1 to M) in cells
//      2L - 2 (low half) and 2L - 1 (high half), as a little-endian 32-bit
//      value would lie:
//        low half:  the limit of length L, first(L) + count(L), one more
//                   than the greatest L-bit code in use;
//        high half: where the symbol group of length L begins, in cells
//                   counted from this high half itself.
//      Both halves 0: no symbol has length L.
//   2. The symbol groups, one cell per symbol whose length is not 0, in
//      ascending order of length, descending symbol number within a group:
//      the first symbol of group L has the code limit(L) - 1.
#ifndef PNG_INFLATE_HUFFMAN_H
#define PNG_INFLATE_HUFFMAN_H

#include <stdint.h>

#include "platform/platform.h"

// Cells taken by a table with longest code `maxLength` and `symbols` symbols.
#define HUFFMAN_TABLE_CELLS(maxLength, symbols) (2 * (maxLength) + (symbols))

// What decoding gives when no code of at most M bits matches.
const DWORD kHuffmanNoSymbol = 0xFFFFFFFFu;

// Fills `table` from the code lengths of symbols 0 to n - 1 (0: not used)
// and their counts per length (counts[0] must be 0; counts[1..maxLength]).
// Two linear passes; tests nothing, any lengths are taken as they are.
void HuffmanTableBuild(WORD *table, const BYTE *lengths, const WORD *counts, DWORD n,
                       DWORD maxLength);

// True when the counts use more codes than exist (Kraft sum above 1). The
// limits of such a set do not fit the 16 bits of an entry, so decoding with
// its table could index past a group; the inflater refuses it beforehand.
bool HuffmanCountsOverSubscribed(const WORD *counts, DWORD maxLength);

// Decodes one symbol from `bits`, the next bit in the lowest place, which
// must hold at least maxLength valid bits. The code is taken one bit at a
// time, most significant bit first, with one comparison per length. Sets
// *used to the code's length and returns the symbol, or kHuffmanNoSymbol
// when no code of at most maxLength bits matches (an incomplete set).
inline DWORD HuffmanDecode(const WORD *table, DWORD maxLength, uint64_t bits, DWORD *used) {
  DWORD code = 0;
  const WORD *entry = table;
  for (DWORD length = 1; length <= maxLength; ++length, entry += 2) {
    code = (code << 1) | (DWORD)(bits & 1);
    bits >>= 1;
    // An unused length has limit 0, which no code is below. For a set that
    // is not over-subscribed a code below first(L) has already matched at
    // a shorter length, so the limit alone decides.
    if (code < entry[0]) {
      *used = length;
      const WORD *group = entry + 1 + entry[1];
      return group[entry[0] - 1 - code];
    }
  }
  return kHuffmanNoSymbol;
}

// True when the counts use every code (Kraft sum exactly 1): then every bit
// sequence matches a code by the longest length in use.
bool HuffmanCountsComplete(const WORD *counts, DWORD maxLength);

// The first length in use (counts[L] != 0), or 16 when none is: lengths
// below it have limit 0, so a search may start there.
inline DWORD HuffmanShortestLength(const WORD *counts, DWORD maxLength) {
  DWORD length = 1;
  while (length <= maxLength && counts[length] == 0) ++length;
  return length <= maxLength ? length : 16;
}

// The same search as HuffmanDecode, for the inflater's hot loop. `code`
// holds the next 16 bits of the stream in the order codes are read: the
// first bit taken in bit 15. The code of length L is then code >> (16 - L),
// and "below limit(L)" is the same test as code < limit(L) << (16 - L), so
// the search compares the whole left-aligned word against each length's
// limit shifted into place, one comparison per length and no per-bit
// assembly. It starts at `shortest` (HuffmanShortestLength), which skips
// only lengths whose limit is 0. The lengths are spelt out so each shift is
// a constant; those above kMaxLength (not in the table) compile away.
template <DWORD kMaxLength>
__attribute__((always_inline)) inline DWORD HuffmanDecodeAligned(const WORD *table, DWORD shortest, DWORD code, DWORD *used) {
  DWORD length;
  switch (shortest) {
#define HUFFMAN_TRY_LENGTH(L)                                                   \
  case L:                                                                       \
    if ((L) <= kMaxLength && code < (DWORD(table[2 * (L) - 2]) << (16 - (L)))) { \
      length = L;                                                               \
      break;                                                                    \
    }                                                                           \
    [[fallthrough]];
    HUFFMAN_TRY_LENGTH(1) HUFFMAN_TRY_LENGTH(2) HUFFMAN_TRY_LENGTH(3) HUFFMAN_TRY_LENGTH(4)
    HUFFMAN_TRY_LENGTH(5) HUFFMAN_TRY_LENGTH(6) HUFFMAN_TRY_LENGTH(7) HUFFMAN_TRY_LENGTH(8)
    HUFFMAN_TRY_LENGTH(9) HUFFMAN_TRY_LENGTH(10) HUFFMAN_TRY_LENGTH(11) HUFFMAN_TRY_LENGTH(12)
    HUFFMAN_TRY_LENGTH(13) HUFFMAN_TRY_LENGTH(14) HUFFMAN_TRY_LENGTH(15)
#undef HUFFMAN_TRY_LENGTH
    default:
      return kHuffmanNoSymbol;  // no code of at most kMaxLength bits matched
  }
  *used = length;
  const WORD *entry = table + 2 * (length - 1);
  const WORD *group = entry + 1 + entry[1];
  return group[entry[0] - 1 - (code >> (16 - length))];
}

// A table with working storage for HuffmanDecodeComplete beside it. The
// table itself is a member, so that the search reaches the symbols from the
// same base as its windows: the symbol's load then takes no pointer of its
// own, which GCC otherwise kept in a stack slot and loaded for every
// symbol. The working storage is derived from the table's entries, one
// value of each kind per place, in ascending
// order of length: the first kHuffmanCountedLengths places are the lengths
// from `shortest` on, used or not, so that the length of place k is
// shortest + k, an addition rather than a load in the search's chain of
// dependent steps; past them come only the lengths in use, so a longer
// search spends no comparison on a length no symbol has. It selects
// nothing by bit pattern: the search still goes one length at a time and
// the symbol still comes from the table's groups. For the k-th place:
//   lastWindow[k]: the greatest 32-bit window (the next 32 bits in code
//     order) whose first length[k] bits are below that length's limit,
//     (limit << (32 - length[k])) - 1; so each length tried costs one
//     comparison of the window as it is with a value in memory.
//   groupEnd[k]: the cell, counted from the table's start, of the symbol
//     with the code 0 of that length were the group to run on that far:
//     the symbol of code c is then table[groupEnd[k] - c].
//   length[k]: the length itself.
const DWORD kHuffmanShiftedLimits = 15;

// Room for the largest table searched: 15-bit codes, 288 symbols.
const DWORD kHuffmanSearchCells = HUFFMAN_TABLE_CELLS(15, 288);

struct HuffmanSearch {
  DWORD lastWindow[kHuffmanShiftedLimits];
  DWORD groupEnd[kHuffmanShiftedLimits];
  DWORD length[kHuffmanShiftedLimits];
  DWORD shortest;  // the first length in use (HuffmanShortestLength)
  WORD table[kHuffmanSearchCells];  // built by HuffmanTableBuild
};

// Lengths the first counted group of HuffmanDecodeComplete tries at once
// (from `shortest` on, used or not), and the second (the next lengths in
// use).
const DWORD kHuffmanCountedLengths = 3;
const DWORD kHuffmanSecondCountedLengths = 4;

// Places the distance code's counted search tries at once, from the first:
// the three lengths from the shortest on, then the next length in use. A
// PNG's distances spread over codes of several lengths (the note's over
// 3, 4 and 6 to 9 bits), so a group of three left one match in seven to a
// chain of branches whose exit mispredicts. Five places cut mispredictions
// further, for more instructions than they save (bench/README.md).
const DWORD kHuffmanDistanceCountedPlaces = 4;

// Fills `search` from the entries of its table, whose longest code is
// `maxLength` and whose first used length is `shortest`. An unused length among the first
// places, and every place past the last length in use, repeats the window
// before it, so the windows come out non-decreasing: a window that has
// passed the length before is not below it either. That lets the counted
// search below count the limits a window passes. Places past the last
// length in use also repeat its length, so that length[k] is never below
// the longest length the search could have reached by place k.
inline void HuffmanShiftLimits(HuffmanSearch *search, DWORD shortest, DWORD maxLength) {
  const WORD *const table = search->table;
  search->shortest = shortest;
  DWORD previous = 0;
  DWORD k = 0;
  for (DWORD length = shortest; length <= maxLength && k < kHuffmanShiftedLimits; ++length) {
    const WORD *entry = table + 2 * (length - 1);
    if (entry[0] == 0) {
      if (k >= kHuffmanCountedLengths) continue;
      search->lastWindow[k] = previous;
      search->groupEnd[k] = 0;
      search->length[k] = length;
      ++k;
      continue;
    }
    // At most 2^32 - 1: a limit is at most 2^length.
    DWORD last = DWORD((uint64_t(entry[0]) << (32 - length)) - 1);
    if (last < previous) last = previous;  // only for an over-full set, which is refused
    search->lastWindow[k] = previous = last;
    search->groupEnd[k] = DWORD(entry + 1 + entry[1] - table) + entry[0] - 1;
    search->length[k] = length;
    ++k;
  }
  for (; k < kHuffmanShiftedLimits; ++k) {
    search->lastWindow[k] = previous;
    search->groupEnd[k] = 0;
    search->length[k] = k != 0 ? search->length[k - 1] : shortest;
  }
}

// The next 32 bits in code order, the window the searches below compare:
// `mirrored` is the bit buffer in code order, the next bit in its top bit,
// of any unsigned width from 32 bits up.
template <typename Word>
__attribute__((always_inline)) inline DWORD HuffmanWindow(Word mirrored) {
  return DWORD(mirrored >> (8 * sizeof(Word) - 32));
}

// One counted group alone, the lengths in use from place kFirst on: the
// symbol when the code has one of them, else kHuffmanNoSymbol. It reads only
// the first length[kFirst + kCount - 1] bits of the window, so only those
// need be valid.
//
// kExitFirst: the group's last window is tested first, on its own, and
// only the others are counted. The exit's branch then depends on one
// comparison, not on the sum, and the count has a term less; the
// literal/length searches, whose exit is the literal-or-match choice of
// most symbols, gain by it (bench/README.md).
template <DWORD kFirst, DWORD kCount, bool kExitFirst, typename Word>
__attribute__((always_inline)) inline DWORD HuffmanDecodeCounted(const HuffmanSearch *search,
                                                                 Word mirrored, DWORD *used) {
  const DWORD window = HuffmanWindow(mirrored);
  const DWORD *const last = search->lastWindow + kFirst;
  if constexpr (kExitFirst) {
    if (window > last[kCount - 1]) return kHuffmanNoSymbol;
  }
  constexpr DWORD kCounted = kExitFirst ? kCount - 1 : kCount;
  // The count as wide as an address, so that indexing with it takes no
  // widening move on 64-bit hosts.
  uintptr_t passed = 0;
  // Spelt out: GCC keeps a loop of more than four trips.
#pragma GCC unroll 15
  for (DWORD i = 0; i < kCounted; ++i) passed += uintptr_t(window > last[i]);
  if constexpr (!kExitFirst) {
    if (passed == kCount) return kHuffmanNoSymbol;
  }
  const uintptr_t place = kFirst + passed;
  // The first group's lengths are the shortest on, used or not: an addition.
  DWORD length;
  if constexpr (kFirst == 0 && kCount <= kHuffmanCountedLengths)
    length = search->shortest + DWORD(passed);
  else
    length = search->length[place];
  *used = length;
  return search->table[search->groupEnd[place] - (window >> (32 - length))];
}

// The length-by-length search from the kFirstStep-th length in use on.
template <DWORD kMaxLength, DWORD kFirstStep, typename Word>
__attribute__((always_inline)) inline DWORD HuffmanDecodeFrom(const HuffmanSearch *search,
                                                              Word mirrored, DWORD *used) {
  const DWORD window = HuffmanWindow(mirrored);
  const DWORD *const last = search->lastWindow;
  // Each step ends on its own, so its place stays a constant.
#define HUFFMAN_TRY_STEP(K)                                                       \
  if ((K) < kMaxLength && (K) >= kFirstStep && window <= last[K]) {               \
    const DWORD length =                                                          \
        (K) < kHuffmanCountedLengths ? search->shortest + (K) : search->length[K];    \
    *used = length;                                                               \
    return search->table[search->groupEnd[K] - (window >> (32 - length))];         \
  }
  HUFFMAN_TRY_STEP(0) HUFFMAN_TRY_STEP(1) HUFFMAN_TRY_STEP(2) HUFFMAN_TRY_STEP(3)
  HUFFMAN_TRY_STEP(4) HUFFMAN_TRY_STEP(5) HUFFMAN_TRY_STEP(6) HUFFMAN_TRY_STEP(7)
  HUFFMAN_TRY_STEP(8) HUFFMAN_TRY_STEP(9) HUFFMAN_TRY_STEP(10) HUFFMAN_TRY_STEP(11)
  HUFFMAN_TRY_STEP(12) HUFFMAN_TRY_STEP(13) HUFFMAN_TRY_STEP(14)
#undef HUFFMAN_TRY_STEP
  return kHuffmanNoSymbol;  // not reached for a complete code
}

// The place in HuffmanSearch of the last length the counted groups try.
template <DWORD kGroups>
constexpr DWORD HuffmanLastCountedPlace() {
  return (kGroups >= 1 ? kHuffmanCountedLengths : 0) +
         (kGroups >= 2 ? kHuffmanSecondCountedLengths : 0) - 1;
}

// The counted groups alone (kGroups of them, at least one): the symbol when
// the code has one of their lengths, else kHuffmanNoSymbol.
template <DWORD kGroups, typename Word>
__attribute__((always_inline)) inline DWORD HuffmanDecodeGroups(const HuffmanSearch *search,
                                                                Word mirrored, DWORD *used) {
  const DWORD symbol =
      HuffmanDecodeCounted<0, kHuffmanCountedLengths, true>(search, mirrored, used);
  if constexpr (kGroups < 2) {
    return symbol;
  } else {
    if (symbol != kHuffmanNoSymbol) return symbol;
    return HuffmanDecodeCounted<kHuffmanCountedLengths, kHuffmanSecondCountedLengths, true>(
        search, mirrored, used);
  }
}

// HuffmanDecodeAligned for a complete code (HuffmanCountsComplete), without
// the jump to the first length: with the 32-bit window w (HuffmanWindow)
// the test of the length at place k of the search is w <= lastWindow[k],
// and the code is w >> (32 - its length) (see HuffmanSearch). Only a
// complete code may use this: it always matches by its longest length, so
// the search never runs past the lengths in use.
//
// kGroups counted groups first: the kHuffmanCountedLengths places from the
// shortest length on (and then the next kHuffmanSecondCountedLengths, the
// lengths in use after them) are tried without a branch, by counting how
// many of their (non-decreasing) windows w is above: that count is the
// place within the group when it is below the group's size. Still one
// comparison per length; the search only goes on length by length past the
// groups. Where the codes that occur are of several lengths (literals of 3
// to 5 bits in a photo, or of 8 and 9 bits behind 2- to 4-bit length codes)
// a chain of branches mispredicts its exit on most symbols, and this does
// not.
template <DWORD kMaxLength, DWORD kGroups, typename Word>
__attribute__((always_inline)) inline DWORD HuffmanDecodeComplete(const HuffmanSearch *search,
                                                                  Word mirrored,
                                                                  DWORD *used) {
  if constexpr (kGroups == 0) {
    return HuffmanDecodeFrom<kMaxLength, 0>(search, mirrored, used);
  } else {
    const DWORD symbol = HuffmanDecodeGroups<kGroups>(search, mirrored, used);
    if (symbol != kHuffmanNoSymbol) return symbol;
    return HuffmanDecodeFrom<kMaxLength, HuffmanLastCountedPlace<kGroups>() + 1>(search, mirrored,
                                                                                used);
  }
}

// HuffmanDecodeComplete for the distance code: the first
// kHuffmanDistanceCountedPlaces places counted as one group, then the
// length-by-length search on from there.
template <DWORD kMaxLength, typename Word>
__attribute__((always_inline)) inline DWORD HuffmanDecodeDistance(const HuffmanSearch *search,
                                                                  Word mirrored, DWORD *used) {
  const DWORD symbol =
      HuffmanDecodeCounted<0, kHuffmanDistanceCountedPlaces, false>(search, mirrored, used);
  if (symbol != kHuffmanNoSymbol) return symbol;
  return HuffmanDecodeFrom<kMaxLength, kHuffmanDistanceCountedPlaces>(search, mirrored, used);
}

#endif  // PNG_INFLATE_HUFFMAN_H
