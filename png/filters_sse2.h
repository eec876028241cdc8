// SSE2 loops for undoing the row filters of 3- and 4-byte pixels (8-bit
// RGB and RGB with alpha, grey and alpha at 16 bits), the common colour
// images. Same contract as PngUnfilterRow for their distance; run only when
// PngCpuHasSse2 says so.
#ifndef PNG_FILTERS_SSE2_H
#define PNG_FILTERS_SSE2_H

#include "png/cpu_features.h"

#if PNG_HAVE_SSE2_PATHS
bool PngUnfilterRowSse2Distance3(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n);
bool PngUnfilterRowSse2Distance4(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n);
#endif

#endif  // PNG_FILTERS_SSE2_H
