/*
 * Works out how many bytes the inflated, still filtered image data takes and how it divides into
 * Adam7 passes. PngRawSize turns the header fields into bits per pixel, then sizes the rows of the
 * whole image or adds up those of each pass. The pass mask has to be consulted first, because the
 * pass width and height formulas hold only for a pass that contains a pixel.
 */
#include "png/raw_layout.h"

const BYTE kSamplesPerPixel[7] = {1, 0, 3, 1, 2, 0, 4};

const Adam7Pass kAdam7Passes[kAdam7PassCount] = {
    {0, 0, 3, 3}, {4, 0, 3, 3}, {0, 4, 2, 3}, {2, 0, 2, 2},
    {0, 2, 1, 2}, {1, 0, 1, 1}, {0, 1, 0, 1},
};

// Width 1 gives 0x55, passes 1, 3, 5 and 7, whose first column is 0. Width 2 adds pass 6 and width
// 3 adds pass 4; pass 2 starts at column 4, so it needs width 5.
const BYTE kAdam7WidthMask[5] = {0x00, 0x55, 0x75, 0x7D, 0x7D};
const BYTE kAdam7HeightMask[5] = {0x00, 0x2B, 0x6B, 0x7B, 0x7B};

DWORD PngBitsPerPixel(BYTE colorType, BYTE bitDepth) {
  if (colorType >= sizeof kSamplesPerPixel) return 0;
  return DWORD(kSamplesPerPixel[colorType]) * bitDepth;
}

bool PngRowLength(DWORD pixels, DWORD bitsPerPixel, DWORD *length) {
  // 64-bit product and shift only: no division helper is needed on i686.
  unsigned long long bits = (unsigned long long)pixels * bitsPerPixel;
  unsigned long long bytes = (bits >> 3) + ((bits & 7) != 0 ? 1 : 0);
  if (bytes > 0xFFFFFFFFull) return false;
  *length = DWORD(bytes);
  return true;
}

DWORD PngPassMask(DWORD width, DWORD height) {
  DWORD mask = kAdam7AllPasses;
  if (width < 5) mask &= kAdam7WidthMask[width];
  if (height < 5) mask &= kAdam7HeightMask[height];
  return mask;
}

DWORD PngPassWidth(DWORD width, DWORD pass) {
  // For an absent pass the unsigned subtraction wraps: width 4 in pass 2 computes 4 - 4 - 1 and
  // yields a huge count.
  const Adam7Pass &geometry = kAdam7Passes[pass - 1];
  return ((width - geometry.xStart - 1) >> geometry.xShift) + 1;
}

DWORD PngPassHeight(DWORD height, DWORD pass) {
  const Adam7Pass &geometry = kAdam7Passes[pass - 1];
  return ((height - geometry.yStart - 1) >> geometry.yShift) + 1;
}

// Bytes of `rows` raw rows of `pixels` pixels each, filter bytes included;
// false when it does not fit in 32 bits.
static bool RawRowsSize(DWORD pixels, DWORD rows, DWORD bitsPerPixel, DWORD *size) {
  DWORD length;
  // A length of 0xFFFFFFFF is refused because the filter byte is added below in 32 bits and the
  // sum would wrap to 0.
  if (!PngRowLength(pixels, bitsPerPixel, &length) || length == 0xFFFFFFFFu) return false;
  unsigned long long total = (unsigned long long)(length + 1) * rows;
  if (total > 0xFFFFFFFFull) return false;
  *size = DWORD(total);
  return true;
}

DWORD PngRawSize(const PngDecoder *decoder) {
  const DWORD width = decoder->width;
  const DWORD height = decoder->height;
  const DWORD bitsPerPixel = PngBitsPerPixel(decoder->colorType, decoder->bitDepth);
  if (decoder->interlace == 0) {
    DWORD size;
    return RawRowsSize(width, height, bitsPerPixel, &size) ? size : 0;
  }
  const DWORD mask = PngPassMask(width, height);
  DWORD sum = 0;
  for (DWORD pass = 1; pass <= kAdam7PassCount; ++pass) {
    if ((mask & (1u << (pass - 1))) == 0) continue;
    DWORD passSize;
    if (!RawRowsSize(PngPassWidth(width, pass), PngPassHeight(height, pass), bitsPerPixel,
                     &passSize))
      return 0;
    if (passSize > 0xFFFFFFFFu - sum) return 0;
    sum += passSize;
  }
  return sum;
}
