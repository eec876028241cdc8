// The per-byte predictors of the PNG row filters, shared by the scalar
// loops and the tails of the SSE2 loops.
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

#endif  // PNG_FILTER_PREDICTORS_H
