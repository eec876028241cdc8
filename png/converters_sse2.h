// SSE2 forms of the converters that carry most pixels: 8-bit RGB to BGR,
// 8-bit RGBA to BGRA and the plain copy. Same contract as the converters of
// png/converters.h; run only when PngCpuHasSse2 says so.
#ifndef PNG_CONVERTERS_SSE2_H
#define PNG_CONVERTERS_SSE2_H

#include "png/cpu_features.h"

#if PNG_HAVE_SSE2_PATHS
DWORD ConvertCopySse2(const BYTE *source, DWORD length, BYTE *destination);
DWORD ConvertRgbToBgrSse2(const BYTE *source, DWORD length, BYTE *destination);
DWORD ConvertRgbaToBgraSse2(const BYTE *source, DWORD length, BYTE *destination);
#endif

#endif  // PNG_CONVERTERS_SSE2_H
