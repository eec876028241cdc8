// wasm SIMD128 loops for undoing the row filters of 3- and 4-byte pixels,
// the same pixel sizes and contract as the SSE2 loops of png/filters_sse2.h;
// built only into a module compiled with -msimd128.
#ifndef PNG_FILTERS_SIMD128_H
#define PNG_FILTERS_SIMD128_H

#include "png/cpu_features.h"

#if PNG_HAVE_SIMD128_PATHS
bool PngUnfilterRowSimd128Distance3(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n);
bool PngUnfilterRowSimd128Distance4(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n);
#endif

#endif  // PNG_FILTERS_SIMD128_H
