// wasm SIMD128 forms of the converters the SSE2 forms cover (8-bit RGB to
// BGR, 8-bit RGBA to BGRA and the plain copy), same contract as the
// converters of png/converters.h; built only into a module compiled with
// -msimd128.
#ifndef PNG_CONVERTERS_SIMD128_H
#define PNG_CONVERTERS_SIMD128_H

#include "png/cpu_features.h"

#if PNG_HAVE_SIMD128_PATHS
DWORD ConvertCopySimd128(const BYTE *source, DWORD length, BYTE *destination);
DWORD ConvertRgbToBgrSimd128(const BYTE *source, DWORD length, BYTE *destination);
DWORD ConvertRgbaToBgraSimd128(const BYTE *source, DWORD length, BYTE *destination);
#endif

#endif  // PNG_CONVERTERS_SIMD128_H
