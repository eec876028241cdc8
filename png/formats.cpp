/*
 * Holds the table of output formats and picks a default converter and format for a colour type and
 * bit depth.
 */
#include "png/formats.h"

const DWORD kPngOutputFormatCodes[kPngOutputFormatCount + 1] = {
    0x00010100, 0x00020000, 0x0002010B, 0x00040100, 0x00080100, 0x00100001, 0x00100106,
    0x0208010C, 0x02100002, 0x02100107, 0x03010100, 0x03020000, 0x0302010B, 0x03040100,
    0x03080100, 0x04080000, 0x04080106, 0x04100001, 0x04100005, 0x04100006, 0x0410010A,
    0x0608010E, 0x0608010D, 0x06100004, 0x06100003, 0x06100109, 0x06100108, kPngFormatNone,
};

// Parallel to kPngOutputFormatCodes, so a row from PngFindOutputFormat indexes both.
const BYTE kPngOutputBitsPerPixel[kPngOutputFormatCount] = {
    1, 2, 4, 4, 8, 16, 8, 24, 48, 24, 1, 2, 4, 4, 8, 16, 8, 32, 16, 16, 8, 32, 24, 64, 48, 32, 24,
};

int PngFindOutputFormat(DWORD code) {
  for (int row = 0; kPngOutputFormatCodes[row] != kPngFormatNone; ++row)
    if (kPngOutputFormatCodes[row] == code) return row;
  return -1;
}

// Triples of colour type, bit depth and converter index; the 0xFF pair ends them without a third
// byte.
const BYTE kPngDefaultConverters[] = {
    0, 2,  11,  //
    0, 16, 6,   //
    2, 8,  12,  //
    2, 16, 7,   //
    3, 2,  11,  //
    4, 8,  6,   //
    4, 16, 10,  //
    6, 8,  14,  //
    6, 16, 9,   //
    0xFF, 0xFF,
};

DWORD PngDefaultConverterIndex(BYTE colorType, BYTE bitDepth) {
  for (const BYTE *row = kPngDefaultConverters; !(row[0] == 0xFF && row[1] == 0xFF); row += 3)
    if (row[0] == colorType && row[1] == bitDepth) return row[2];
  // Type 0 at 8 bits has no row and gets 0; type 2 at 8 bits gets 12.
  return 0;
}

DWORD PngDefaultFormat(BYTE colorType, BYTE bitDepth) {
  return PngMakeFormatCode(colorType, bitDepth, 1, PngDefaultConverterIndex(colorType, bitDepth));
}
