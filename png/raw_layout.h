// Layout of the raw (inflated, still filtered) image data: bits per pixel,
// row lengths and the Adam7 pass geometry, shared by the inflater, which
// sizes the raw buffer, and by reconstruction, which walks it.
#ifndef PNG_RAW_LAYOUT_H
#define PNG_RAW_LAYOUT_H

#include "png/png_decoder.h"

// Samples per pixel indexed by colour type; 0 for the types PNG leaves unused.
extern const BYTE kSamplesPerPixel[7];

// One Adam7 pass: its first column and row, and its steps as shifts.
struct Adam7Pass {
  BYTE xStart;
  BYTE yStart;
  BYTE xShift;
  BYTE yShift;
};

const DWORD kAdam7PassCount = 7;
// Passes 1 to 7 at indices 0 to 6.
extern const Adam7Pass kAdam7Passes[kAdam7PassCount];

// Pass presence masks (bit p - 1 for pass p) for a width or a height of 1 to
// 4, indexed by the dimension; index 0 is unused. 5 and above keep all passes.
extern const BYTE kAdam7WidthMask[5];
extern const BYTE kAdam7HeightMask[5];
const DWORD kAdam7AllPasses = 0x7F;

// Bits per pixel of a colour type and bit depth (0 for an unused colour type).
DWORD PngBitsPerPixel(BYTE colorType, BYTE bitDepth);

// Bytes of packed samples in a row of `pixels` pixels, without the filter
// byte. False when the length does not fit in 32 bits.
bool PngRowLength(DWORD pixels, DWORD bitsPerPixel, DWORD *length);

// The passes that hold at least one pixel of a width × height image.
DWORD PngPassMask(DWORD width, DWORD height);

// Pixels per row and rows of pass `pass` (1 to 7); only for a present pass.
DWORD PngPassWidth(DWORD width, DWORD pass);
DWORD PngPassHeight(DWORD height, DWORD pass);

#endif  // PNG_RAW_LAYOUT_H
