// Output formats: the 32-bit PngFormatCode (colour type, bit depth, native
// flag, converter index, from the high byte down), the table of the formats
// the decoder can write with their output bits per pixel, and the default
// converter of every colour type and bit depth.
#ifndef PNG_FORMATS_H
#define PNG_FORMATS_H

#include "png/png_decoder.h"

// Names no format: ends the output-format table, and asks PngCreateBitmap
// for the image's default.
const DWORD kPngFormatNone = 0xFFFFFFFFu;

inline DWORD PngFormatConverterIndex(DWORD code) { return code & 0xFF; }
inline DWORD PngFormatNativeFlag(DWORD code) { return (code >> 8) & 0xFF; }
inline DWORD PngFormatBitDepth(DWORD code) { return (code >> 16) & 0xFF; }
inline DWORD PngFormatColorType(DWORD code) { return code >> 24; }

inline DWORD PngMakeFormatCode(DWORD colorType, DWORD bitDepth, DWORD native, DWORD converter) {
  return (colorType << 24) | (bitDepth << 16) | (native << 8) | converter;
}

const DWORD kPngOutputFormatCount = 27;
// The 27 codes followed by kPngFormatNone.
extern const DWORD kPngOutputFormatCodes[kPngOutputFormatCount + 1];
// Output bits per pixel of each row of kPngOutputFormatCodes.
extern const BYTE kPngOutputBitsPerPixel[kPngOutputFormatCount];

// Row of `code` in the output-format table (first match from the start), or
// -1 when no row has it.
int PngFindOutputFormat(DWORD code);

// Rows of three bytes (colour type, bit depth, converter index), ended by
// 0xFF 0xFF; pairs not listed take converter 0.
extern const BYTE kPngDefaultConverters[];

DWORD PngDefaultConverterIndex(BYTE colorType, BYTE bitDepth);
// The native default format of a colour type and bit depth.
DWORD PngDefaultFormat(BYTE colorType, BYTE bitDepth);

#endif  // PNG_FORMATS_H
