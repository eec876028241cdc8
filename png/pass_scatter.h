// Places one converted Adam7 pass row into its image row: pass pixel i goes
// to column xStart + i * xStep. Sub-byte pixels (leftmost in the high bits)
// are ORed into a destination cleared beforehand; wider pixels are copied.
// Nothing is written at or past offset `stride` of the destination row.
#ifndef PNG_PASS_SCATTER_H
#define PNG_PASS_SCATTER_H

#include "png/png_decoder.h"

typedef void (*PassScatter)(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                            DWORD outputBitsPerPixel, DWORD stride);

void PassScatter1(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                  DWORD outputBitsPerPixel, DWORD stride);
void PassScatter2(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                  DWORD outputBitsPerPixel, DWORD stride);
void PassScatter4(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                  DWORD outputBitsPerPixel, DWORD stride);
// Whole pixels of outputBitsPerPixel / 8 bytes (8 bits per pixel or more).
void PassScatterBytes(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                      DWORD outputBitsPerPixel, DWORD stride);

// The member for an output bits per pixel of 1, 2, 4 or 8 and more; null
// for any other value.
PassScatter PngChoosePassScatter(DWORD outputBitsPerPixel);

#endif  // PNG_PASS_SCATTER_H
