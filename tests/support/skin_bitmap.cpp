/*
 * Copies a DIB section's header values and pixels into memory of its own, so they stay readable
 * after the bitmap is deleted.
 */
#include "tests/support/skin_bitmap.h"

#include <cstdlib>

bool Pixel::NearKey() const {
  // For example (200, 40, 255) is near: it differs by 55, 40 and 0.
  return !IsKey() && abs(red - 255) < 64 && green < 64 && abs(blue - 255) < 64;
}

Pixel SectionImage::At(int x, int y) const {
  const uint8_t *p = &bits[size_t(y) * stride + size_t(x) * (bitCount / 8)];
  return {p[2], p[1], p[0], uint8_t(bitCount == 32 ? p[3] : 255)};
}

SectionImage ReadSection(HBITMAP bitmap) {
  SectionImage image;
  DIBSECTION ds;
  // For a device bitmap GetObject returns only the smaller BITMAP size, so the comparison rejects
  // it.
  if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits)
    return image;
  image.width = ds.dsBm.bmWidth;
  image.height = ds.dsBm.bmHeight;
  image.bitCount = ds.dsBm.bmBitsPixel;
  image.stride = ds.dsBm.bmWidthBytes;
  const uint8_t *bits = static_cast<const uint8_t *>(ds.dsBm.bmBits);
  image.bits.assign(bits, bits + size_t(image.stride) * image.height);
  image.ok = image.bitCount == 24 || image.bitCount == 32;
  return image;
}
