#include "png/pass_scatter.h"

#include "png/raw_layout.h"

static void CopyBytes(const BYTE *from, DWORD count, BYTE *to) {
  for (DWORD i = 0; i < count; ++i) to[i] = from[i];
}

// Every pixel of every source byte is placed, trailing ones beyond the pass
// width included: they fall on padding columns, and the stride check keeps
// them inside the row. Positions advance incrementally so no column product
// can overflow.
template <DWORD kBits>
static void ScatterSubByte(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                           DWORD stride) {
  if (pass == kAdam7PassCount) {
    // Pass 7 covers whole rows from column 0 with step 1: its packing is the
    // destination's.
    CopyBytes(passRow, length < stride ? length : stride, destinationRow);
    return;
  }
  const Adam7Pass &geometry = kAdam7Passes[pass - 1];
  const DWORD stepBits = kBits << geometry.xShift;  // bits between neighbours
  const DWORD startBits = kBits * geometry.xStart;
  DWORD byteIndex = startBits >> 3;
  DWORD bitOffset = startBits & 7;  // from the most significant bit
  const DWORD pixelMask = (1u << kBits) - 1;
  for (DWORD i = 0; i < length; ++i) {
    const DWORD value = passRow[i];
    for (DWORD shift = 8; shift != 0;) {
      shift -= kBits;
      if (byteIndex >= stride) return;
      const DWORD pixel = (value >> shift) & pixelMask;
      destinationRow[byteIndex] = BYTE(destinationRow[byteIndex] | (pixel << (8 - kBits - bitOffset)));
      bitOffset += stepBits;
      byteIndex += bitOffset >> 3;
      bitOffset &= 7;
    }
  }
}

void PassScatter1(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                  DWORD /*outputBitsPerPixel*/, DWORD stride) {
  ScatterSubByte<1>(passRow, length, destinationRow, pass, stride);
}

void PassScatter2(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                  DWORD /*outputBitsPerPixel*/, DWORD stride) {
  ScatterSubByte<2>(passRow, length, destinationRow, pass, stride);
}

void PassScatter4(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                  DWORD /*outputBitsPerPixel*/, DWORD stride) {
  ScatterSubByte<4>(passRow, length, destinationRow, pass, stride);
}

void PassScatterBytes(const BYTE *passRow, DWORD length, BYTE *destinationRow, DWORD pass,
                      DWORD outputBitsPerPixel, DWORD stride) {
  const DWORD pixelBytes = outputBitsPerPixel >> 3;
  if (pixelBytes == 0) return;
  const Adam7Pass &geometry = kAdam7Passes[pass - 1];
  const DWORD pixels = length / pixelBytes;
  const DWORD stepBytes = pixelBytes << geometry.xShift;
  DWORD offset = geometry.xStart * pixelBytes;
  const BYTE *in = passRow;
  for (DWORD i = 0; i < pixels; ++i, in += pixelBytes, offset += stepBytes) {
    if (offset >= stride || stride - offset < pixelBytes) return;
    CopyBytes(in, pixelBytes, destinationRow + offset);
  }
}

PassScatter PngChoosePassScatter(DWORD outputBitsPerPixel) {
  if (outputBitsPerPixel >= 8) return PassScatterBytes;
  if (outputBitsPerPixel == 4) return PassScatter4;
  if (outputBitsPerPixel == 2) return PassScatter2;
  if (outputBitsPerPixel == 1) return PassScatter1;
  return nullptr;
}
