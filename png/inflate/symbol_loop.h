// The forms of the inflater's symbol loop and the one place that picks a
// form for a block: ChooseSymbolLoop, from what MeasureCode reads of the
// block's literal/length and distance codes. Every precondition of a form
// is stated here once.
#ifndef PNG_INFLATE_SYMBOL_LOOP_H
#define PNG_INFLATE_SYMBOL_LOOP_H

#include <stdint.h>

#include "png/inflate/huffman.h"

// The bit buffer's word: 64 bits wherever the target computes with 64-bit
// integers in one step (x86-64, and wasm32, whose i64 operations are as
// cheap as its i32 ones), 32 on i686, where every shift of a 64-bit value
// takes several instructions.
#if UINTPTR_MAX > 0xFFFFFFFFu || defined(__wasm__)
typedef uint64_t InflateBitWord;
#else
typedef uint32_t InflateBitWord;
#endif
const DWORD kInflateBitWordBits = 8 * sizeof(InflateBitWord);

enum InflateSymbolLoop : DWORD {
  INFLATE_LOOP_FIXED = 0,             // the fixed codes; distance codes read as 5 plain bits
  INFLATE_LOOP_ANY = 1,               // any codes: the general search, every symbol tested
  INFLATE_LOOP_CHAINS = 2,            // complete codes, one length after the other
  INFLATE_LOOP_COUNTED_DISTANCE = 3,  // the distance code's first lengths counted
  INFLATE_LOOP_COUNTED_LITERALS = 4,  // the literal/length code's first lengths counted
  INFLATE_LOOP_TWO_GROUPS = 5,        // two counted groups of literal/length lengths, distance counted
  INFLATE_LOOP_FORMS = 6,
};

// What a form is made of (see InflateSymbols): the longest literal/length
// code, fixed distance codes, complete codes (HuffmanDecodeComplete, no
// symbol tested), and the counted groups of each code's search.
struct SymbolLoopForm {
  DWORD literalMax;
  bool fixedDistance;
  bool complete;
  DWORD literalGroups;
  DWORD distanceGroups;
};

constexpr SymbolLoopForm kSymbolLoopForms[INFLATE_LOOP_FORMS] = {
    {9, true, true, 1, 0},    // FIXED: lengths 7 to 9, all three counted
    {15, false, false, 0, 0}, // ANY
    {15, false, true, 0, 0},  // CHAINS
    {15, false, true, 0, 1},  // COUNTED_DISTANCE
    {15, false, true, 1, 0},  // COUNTED_LITERALS
    {15, false, true, 2, 1},  // TWO_GROUPS
};

// The forms built for this word size. The second counted group pays only
// with a 32-bit buffer; on x86-64, with the values in registers, the chain
// of branches is the cheaper search (bench/README.md, "Measured figures
// behind the inflater's choices").
constexpr bool kSymbolLoopBuilt[INFLATE_LOOP_FORMS] = {
    true, true, true, true, true, kInflateBitWordBits == 32,
};

// The forms the tests may force on every dynamic block whose codes admit
// more than INFLATE_LOOP_ANY (PngInflateReportWithForm): those for dynamic
// blocks that this word size builds.
constexpr bool SymbolLoopForcible(DWORD form) {
  return form < INFLATE_LOOP_FORMS && form != INFLATE_LOOP_FIXED && kSymbolLoopBuilt[form];
}

// A counted search reads only its own lengths' bits before a refill test
// on the longer ones, which a 64-bit buffer never needs.
static_assert(kHuffmanCountedLengths + kHuffmanSecondCountedLengths <= kHuffmanShiftedLimits &&
                  kHuffmanDistanceCountedPlaces <= kHuffmanShiftedLimits,
              "the counted groups lie within the search's places");

// What ChooseSymbolLoop reads of one code.
struct CodeShape {
  DWORD alphabet;  // symbols in the alphabet (HLIT or HDIST), used or not
  DWORD longest;   // the longest length in use, 0 for none
  bool complete;   // HuffmanCountsComplete
  // Code space, in units of 2^-16, of the kHuffmanCountedLengths lengths
  // from the shortest on, and of those with the next
  // kHuffmanSecondCountedLengths lengths in use.
  DWORD firstGroupSpace;
  DWORD twoGroupsSpace;
  // No literal (symbol below 256) has a length of the first group: a code
  // of those is a length or the end of the block.
  bool firstGroupOnlyMatches;
};

// Fills `shape` from a table just built from `counts` (n symbols).
inline void MeasureCode(const WORD *table, const WORD *counts, DWORD n, DWORD maxLength,
                        CodeShape *shape) {
  shape->alphabet = n;
  shape->complete = HuffmanCountsComplete(counts, maxLength);
  DWORD longest = maxLength;
  while (longest != 0 && counts[longest] == 0) --longest;
  shape->longest = longest;
  const DWORD shortest = HuffmanShortestLength(counts, maxLength);
  DWORD space = 0;
  bool onlyMatches = true;
  DWORD length = shortest;
  for (; length < shortest + kHuffmanCountedLengths && length <= maxLength; ++length) {
    if (counts[length] == 0) continue;
    space += DWORD(counts[length]) << (16 - length);
    // A group descends, so its last symbol is its lowest.
    const WORD *entry = table + 2 * (length - 1);
    if (entry[1 + entry[1] + counts[length] - 1] < 256) onlyMatches = false;
  }
  shape->firstGroupSpace = space;
  shape->firstGroupOnlyMatches = onlyMatches;
  for (DWORD second = 0; length <= maxLength && second < kHuffmanSecondCountedLengths; ++length) {
    if (counts[length] == 0) continue;
    space += DWORD(counts[length]) << (16 - length);
    ++second;
  }
  shape->twoGroupsSpace = space;
}

// The form for a dynamic block's codes. Counting pays where most codes end
// within the counted lengths: when they hold at least 14/16 of the code
// space, the counting costs less than the branches it spares.
inline InflateSymbolLoop ChooseSymbolLoop(const CodeShape &literal, const CodeShape &distance) {
  const DWORD kEnough = 14u << 12;
  // The loops for complete codes search without a bound (a complete code
  // always matches by its longest length) and test no symbol, so both
  // codes must be complete and hold no symbol without a base (literal/
  // length 286 and 287, distance 30 and 31).
  if (!literal.complete || !distance.complete || literal.alphabet > 286 || distance.alphabet > 30)
    return INFLATE_LOOP_ANY;
  const bool literalCounted = literal.firstGroupSpace >= kEnough;
  // The distance search counts a place more than these three lengths
  // (kHuffmanDistanceCountedPlaces), but the choice stays with them: by
  // the four, the buttons' block went to counting, which cost more
  // instructions than its fewer mispredictions gained.
  const bool distanceCounted = distance.firstGroupSpace >= kEnough;
  // The second group decides a literal's length without a branch where
  // the first group's exit is the literal-or-match choice the loop makes
  // anyway; where literals share the short codes, the longer wait for the
  // counted length costs more than the branches. It comes only with the
  // counted distance search: the buttons, whose distance code is not
  // counted, were slower with it on i686.
  if (kSymbolLoopBuilt[INFLATE_LOOP_TWO_GROUPS] && !literalCounted && distanceCounted &&
      literal.twoGroupsSpace >= kEnough && literal.firstGroupOnlyMatches)
    return INFLATE_LOOP_TWO_GROUPS;
  // Counting the distance code as well spared the photo few mispredictions
  // for more instructions and no time: where the literal/length code is
  // counted, its search alone is. (The figures of these choices are in
  // bench/README.md.)
  if (literalCounted) return INFLATE_LOOP_COUNTED_LITERALS;
  return distanceCounted ? INFLATE_LOOP_COUNTED_DISTANCE : INFLATE_LOOP_CHAINS;
}

#endif  // PNG_INFLATE_SYMBOL_LOOP_H
