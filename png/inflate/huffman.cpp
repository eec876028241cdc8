#include "png/inflate/huffman.h"

void HuffmanTableBuild(WORD *table, const BYTE *lengths, const WORD *counts, DWORD n,
                       DWORD maxLength) {
  // Next free cell of each group, indexed by length; only lengths in use
  // are ever read back.
  DWORD nextFree[16];
  DWORD code = 0;
  DWORD freeCell = 2 * maxLength;  // the groups start right behind the entries
  for (DWORD length = 1; length <= maxLength; ++length) {
    code = (code + counts[length - 1]) << 1;  // first(length)
    WORD *entry = table + 2 * (length - 1);
    if (counts[length] == 0) {
      entry[0] = 0;
      entry[1] = 0;
      continue;
    }
    entry[0] = (WORD)(code + counts[length]);
    entry[1] = (WORD)(freeCell - (2 * length - 1));  // from the high half itself
    nextFree[length] = freeCell;
    freeCell += counts[length];
  }
  // From the highest symbol down, so every group ends up descending.
  for (DWORD symbol = n; symbol-- > 0;) {
    DWORD length = lengths[symbol];
    if (length != 0) table[nextFree[length]++] = (WORD)symbol;
  }
}

bool HuffmanCountsOverSubscribed(const WORD *counts, DWORD maxLength) {
  // Codes of each length still free; doubling per length, never above
  // 2^15, so 32 bits are plenty.
  int32_t unused = 1;
  for (DWORD length = 1; length <= maxLength; ++length) {
    unused = unused * 2 - counts[length];
    if (unused < 0) return true;
  }
  return false;
}

bool HuffmanCountsComplete(const WORD *counts, DWORD maxLength) {
  int32_t unused = 1;
  for (DWORD length = 1; length <= maxLength; ++length) unused = unused * 2 - counts[length];
  return unused == 0;
}
