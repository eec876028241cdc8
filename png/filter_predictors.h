// The per-byte predictors of the PNG row filters, shared by the scalar
// loops and the vector loops, and the byte-at-a-time tails of the vector
// loops (which stop where a whole pixel no longer fits in 4 bytes).
#ifndef PNG_FILTER_PREDICTORS_H
#define PNG_FILTER_PREDICTORS_H

#include "platform/platform.h"

// The byte of a, b and c nearest to a + b - c; ties go to a, then b.
// Written without branches (absolute values by sign mask, choices as
// selects): the outcome changes from pixel to pixel, so branches would be
// mispredicted about as often as not.
static inline DWORD PaethPredictor(DWORD a, DWORD b, DWORD c) {
  int pa = int(b) - int(c);
  int pb = int(a) - int(c);
  int pc = pa + pb;
  pa = (pa ^ (pa >> 31)) - (pa >> 31);
  pb = (pb ^ (pb >> 31)) - (pb >> 31);
  pc = (pc ^ (pc >> 31)) - (pc >> 31);
  const DWORD bOrC = pb <= pc ? b : c;
  const int nearest = pb <= pc ? pb : pc;
  return pa <= nearest ? a : bOrC;
}

// Bytes from `i` to the end of the row, one at a time.
static inline void SubTail(const BYTE *x, BYTE *out, DWORD i, DWORD n, DWORD d) {
  for (; i < n; ++i) out[i] = BYTE(x[i] + (i >= d ? out[i - d] : 0));
}
static inline void UpTail(const BYTE *x, const BYTE *b, BYTE *out, DWORD i, DWORD n) {
  for (; i < n; ++i) out[i] = BYTE(x[i] + b[i]);
}
static inline void AverageTail(const BYTE *x, const BYTE *b, BYTE *out, DWORD i, DWORD n, DWORD d) {
  for (; i < n; ++i) out[i] = BYTE(x[i] + ((DWORD(i >= d ? out[i - d] : 0) + b[i]) >> 1));
}
static inline void PaethTail(const BYTE *x, const BYTE *b, BYTE *out, DWORD i, DWORD n, DWORD d) {
  for (; i < n; ++i)
    out[i] = BYTE(x[i] + (i >= d ? PaethPredictor(out[i - d], b[i], b[i - d]) : b[i]));
}

#endif  // PNG_FILTER_PREDICTORS_H
