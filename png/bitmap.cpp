// Bitmap creation: the BITMAPINFO of a decoded image, its default output
// format, and the DIB section or device bitmap its pixels are written into.
#include "png/formats.h"
#include "png/png_decoder.h"
#include "png/raw_layout.h"

// Offsets of the bit depth and colour type in the IHDR data.
static const DWORD kIhdrBitDepth = 8;
static const DWORD kIhdrColorType = 9;
static const DWORD kColorTableEntries = 256;
static const BYTE kColorTypePalette = 3;

// The two formats that drop alpha write 24 bits although their colour type
// gives the bitmap 32.
static const DWORD kRgba8ToBgr = 0x0608010D;
static const DWORD kRgba16ToBgr = 0x06100108;

static void FillGreyRamp(RGBQUAD *table, DWORD entries) {
  for (DWORD i = 0; i < entries; ++i) {
    const BYTE level = BYTE(i * 255 / (entries - 1));
    table[i].rgbBlue = level;
    table[i].rgbGreen = level;
    table[i].rgbRed = level;
    table[i].rgbReserved = 0;
  }
}

DWORD PngFillBitmapInfo(const PngDecoder *decoder, BITMAPINFO *info, DWORD *defaultFormat) {
  // Callers pass a PngBitmapInfo: the same header followed by 256 entries.
  PngBitmapInfo *full = reinterpret_cast<PngBitmapInfo *>(info);
  BITMAPINFOHEADER &header = full->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = LONG(decoder->width);
  header.biHeight = -LONG(decoder->height);  // top-down
  header.biPlanes = 1;
  header.biCompression = BI_RGB;
  header.biSizeImage = 0;
  header.biXPelsPerMeter = 0;
  header.biYPelsPerMeter = 0;
  header.biClrImportant = 0;

  const BYTE bitDepth = decoder->header[kIhdrBitDepth];
  const BYTE colorType = decoder->header[kIhdrColorType];

  // Entries nobody fills stay zero rather than whatever the frame held.
  RGBQUAD *table = full->bmiColors;
  MemZero(table, sizeof full->bmiColors);

  WORD bitCount = 8;
  DWORD greyEntries = 0;
  switch (colorType) {
    case 0:
      bitCount = bitDepth == 1 ? 1 : bitDepth <= 4 ? 4 : 8;
      greyEntries = bitDepth >= 8 ? 256 : 1u << bitDepth;
      break;
    case 2: bitCount = 24; break;
    case 3: bitCount = bitDepth == 1 ? 1 : bitDepth <= 4 ? 4 : 8; break;
    case 4: greyEntries = 256; break;
    case 6: bitCount = 32; break;
    default: break;
  }
  header.biBitCount = bitCount;
  header.biClrUsed = greyEntries;
  if (greyEntries != 0) FillGreyRamp(table, greyEntries);

  if (colorType == kColorTypePalette && decoder->palette != nullptr) {
    // A longer PLTE than the table holds gives its first 256 entries.
    const DWORD count =
        decoder->paletteCount < kColorTableEntries ? decoder->paletteCount : kColorTableEntries;
    const BYTE *rgb = decoder->palette;
    for (DWORD i = 0; i < count; ++i, rgb += 3) {
      table[i].rgbRed = rgb[0];
      table[i].rgbGreen = rgb[1];
      table[i].rgbBlue = rgb[2];
      table[i].rgbReserved = 0;
    }
  }

  *defaultFormat = PngDefaultFormat(colorType, bitDepth);
  return 1;
}

// Stride × height of the pixel storage; false when the bitmap cannot be
// described (a dimension beyond LONG) or its storage does not fit 32 bits.
static bool StorageSize(DWORD width, DWORD height, DWORD bitCount, DWORD *stride, DWORD *size) {
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
  DWORD rowBytes;
  if (!PngRowLength(width, bitCount, &rowBytes) || rowBytes > 0xFFFFFFFCu) return false;
  rowBytes = (rowBytes + 3) & ~3u;
  const unsigned long long total = (unsigned long long)rowBytes * height;
  if (total > 0xFFFFFFFFull) return false;
  *stride = rowBytes;
  *size = DWORD(total);
  return true;
}

HBITMAP PngCreateBitmap(PngDecoder *decoder, HWND window, DWORD format, DWORD mode) {
  if (decoder->state != PNG_STATE_DECODED) {
    decoder->error = PNG_ERR_STATE;
    return nullptr;
  }
  if (format != kPngFormatNone) {
    // Only formats of the table for this image's pair are accepted, so the
    // converter's output always fits the storage sized below.
    if (PngFormatNativeFlag(format) != 1 || PngFormatColorType(format) != decoder->colorType ||
        PngFormatBitDepth(format) != decoder->bitDepth || PngFindOutputFormat(format) < 0) {
      decoder->error = PNG_ERR_BADFORMAT;
      return nullptr;
    }
  }
  if (decoder->colorType == kColorTypePalette && decoder->palette == nullptr) {
    decoder->error = PNG_ERR_BADFILE;  // no colours for the indices
    return nullptr;
  }

  PngBitmapInfo info;
  DWORD defaultFormat;
  PngFillBitmapInfo(decoder, reinterpret_cast<BITMAPINFO *>(&info), &defaultFormat);
  const DWORD inForce = format != kPngFormatNone ? format : defaultFormat;
  if (inForce == kRgba8ToBgr || inForce == kRgba16ToBgr) info.bmiHeader.biBitCount = 24;

  DWORD stride;
  DWORD storageSize;
  if (!StorageSize(decoder->width, decoder->height, info.bmiHeader.biBitCount, &stride,
                   &storageSize)) {
    decoder->error = PNG_ERR_BADFILE;
    return nullptr;
  }

  const BITMAPINFO *bitmapInfo = reinterpret_cast<const BITMAPINFO *>(&info);
  HDC dc = GetDC(window);
  HBITMAP section = nullptr;
  BYTE *heapPixels = nullptr;
  BYTE *pixels = nullptr;
  HBITMAP result = nullptr;

  if (mode == 0) {
    void *bits = nullptr;
    section = CreateDIBSection(dc, bitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr || bits == nullptr) {
      decoder->error = PNG_ERR_BITMAP;
      goto failed;
    }
    pixels = static_cast<BYTE *>(bits);
  } else {
    heapPixels = static_cast<BYTE *>(MemAlloc(storageSize));
    if (heapPixels == nullptr) {
      decoder->error = PNG_ERR_NOMEM;
      goto failed;
    }
    pixels = heapPixels;
  }

  if (!PngReconstruct(decoder, pixels, inForce)) goto failed;

  if (mode == 0) {
    result = section;
  } else {
    result = CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, heapPixels, bitmapInfo, DIB_RGB_COLORS);
    if (result == nullptr) {
      decoder->error = PNG_ERR_BITMAP;
      goto failed;
    }
    MemFree(heapPixels);
  }
  ReleaseDC(window, dc);
  return result;

failed:
  ReleaseDC(window, dc);
  if (section != nullptr) DeleteObject(section);
  if (heapPixels != nullptr) MemFree(heapPixels);
  return nullptr;
}
