// Undoing the PNG row filters. PngReconstruct itself is declared in
// png/png_decoder.h; the row routine is exposed for tests and tuning.
#ifndef PNG_RECONSTRUCT_H
#define PNG_RECONSTRUCT_H

#include "png/png_decoder.h"

const DWORD kPngFilterNone = 0;
const DWORD kPngFilterSub = 1;
const DWORD kPngFilterUp = 2;
const DWORD kPngFilterAverage = 3;
const DWORD kPngFilterPaeth = 4;

// Bytes between a byte and the same byte of the pixel to its left.
DWORD PngFilterDistance(DWORD bitsPerPixel);

// Reconstructs `length` bytes of `filtered` with filter `type` against
// `previous` (a row of zeros when there is none) into `out`, which must not
// overlap either. Type 0 copies. False for a type above 4.
bool PngUnfilterRow(DWORD type, DWORD distance, const BYTE *filtered, const BYTE *previous,
                    BYTE *out, DWORD length);

// The form of the loops PngUnfilterRow takes for `distance` (1 to 8) now:
// kPngFormScalar, kPngFormSse2 or kPngFormSimd128 (png/cpu_features.h).
DWORD PngUnfilterForm(DWORD distance);

#endif  // PNG_RECONSTRUCT_H
