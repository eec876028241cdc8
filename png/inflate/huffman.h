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

#endif  // PNG_INFLATE_HUFFMAN_H
