// Row converters: each rewrites one reconstructed PNG row (big-endian
// samples, RGB order) into an output layout (blue-green-red order, 16-bit
// samples low byte first, or reduced to their high bytes). They read whole
// units of the source, never modify it, allocate nothing and cannot fail.
#ifndef PNG_CONVERTERS_H
#define PNG_CONVERTERS_H

#include "png/png_decoder.h"

// Converts `sourceLength` bytes of `source` into `destination`; returns the
// bytes written.
typedef DWORD (*PixelConverter)(const BYTE *source, DWORD sourceLength, BYTE *destination);

const DWORD kPixelConverterCount = 15;
// Indexed by the converter index of a PngFormatCode.
extern const PixelConverter kPixelConverters[kPixelConverterCount];

// The routine to run for converter `index` (below kPixelConverterCount):
// its vector form where there is one for the processor or the build (SSE2,
// SIMD128), so that the choice is made once per image rather than once per
// row.
PixelConverter PngChooseConverter(DWORD index);

// The form of the routine PngChooseConverter gives for `index` now:
// kPngFormScalar, kPngFormSse2 or kPngFormSimd128 (png/cpu_features.h).
DWORD PngConverterForm(DWORD index);

DWORD ConvertCopy(const BYTE *source, DWORD length, BYTE *destination);                // 0
DWORD ConvertSwap16(const BYTE *source, DWORD length, BYTE *destination);              // 1
DWORD ConvertRgb16ToBgr16(const BYTE *source, DWORD length, BYTE *destination);        // 2
DWORD ConvertRgba16ToBgr16(const BYTE *source, DWORD length, BYTE *destination);       // 3
DWORD ConvertRgba16ToBgra16(const BYTE *source, DWORD length, BYTE *destination);      // 4
DWORD ConvertGreyAlpha16ToGrey16(const BYTE *source, DWORD length, BYTE *destination); // 5
DWORD ConvertFirstOfTwo(const BYTE *source, DWORD length, BYTE *destination);          // 6
DWORD ConvertRgb16ToBgr8(const BYTE *source, DWORD length, BYTE *destination);         // 7
DWORD ConvertRgba16ToBgr8(const BYTE *source, DWORD length, BYTE *destination);        // 8
DWORD ConvertRgba16ToBgra8(const BYTE *source, DWORD length, BYTE *destination);       // 9
DWORD ConvertGreyAlpha16ToGrey8(const BYTE *source, DWORD length, BYTE *destination);  // 10
DWORD ConvertWiden2To4(const BYTE *source, DWORD length, BYTE *destination);           // 11
DWORD ConvertRgbToBgr(const BYTE *source, DWORD length, BYTE *destination);            // 12
DWORD ConvertRgbaToBgr(const BYTE *source, DWORD length, BYTE *destination);           // 13
DWORD ConvertRgbaToBgra(const BYTE *source, DWORD length, BYTE *destination);          // 14

#endif  // PNG_CONVERTERS_H
