// Every allocation and every bitmap creation of a decode fails in turn:
// the call returns null with the documented code, the record can go on
// (a refused raw buffer leaves it PARSED for another PngDecode, a refused
// bitmap leaves it DECODED for another PngCreateBitmap), and no heap block,
// device context or GDI object stays behind. Native only: the platform
// layer injects the faults and counts what is outstanding.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/platform_testing.h"
#include "png/formats.h"
#include "png/png_decoder.h"
#include "png/raw_layout.h"
#include "tests/support/header_record.h"
#include "tests/support/png_builder.h"
#include "tests/support/skin_library.h"

namespace {

struct Outstanding {
  unsigned blocks = PlatformOutstandingBlocks();
  unsigned dcs = PlatformOutstandingDCs();
  unsigned objects = PlatformOutstandingObjects();
};

#define EXPECT_NOTHING_OUTSTANDING(before, what)                     \
  do {                                                               \
    EXPECT_EQ(PlatformOutstandingBlocks(), (before).blocks) << what; \
    EXPECT_EQ(PlatformOutstandingDCs(), (before).dcs) << what;       \
    EXPECT_EQ(PlatformOutstandingObjects(), (before).objects) << what; \
  } while (0)

struct ImageCase {
  const char *name;
  uint32_t width, height;
  uint8_t bitDepth, colorType, interlace;
};

// Sub-byte depths take the zeroing and OR-merging paths of Adam7 and, at 2
// bits, the widening converter; widths leave spare bits in the last byte.
const ImageCase kImages[] = {
    {"grey1", 13, 7, 1, 0, 0},   {"grey1-adam7", 13, 7, 1, 0, 1}, {"grey2", 11, 5, 2, 0, 0},
    {"grey2-adam7", 11, 9, 2, 0, 1}, {"grey4-adam7", 7, 6, 4, 0, 1}, {"grey16-adam7", 6, 5, 16, 0, 1},
    {"palette2", 9, 4, 2, 3, 0}, {"palette4-adam7", 10, 10, 4, 3, 1}, {"palette8", 5, 3, 8, 3, 0},
    {"rgb8", 8, 6, 8, 2, 0},     {"rgb16-adam7", 9, 9, 16, 2, 1}, {"grey-alpha8-adam7", 5, 5, 8, 4, 1},
    {"grey-alpha16", 4, 4, 16, 4, 0}, {"rgba8", 7, 3, 8, 6, 0},  {"rgba8-adam7", 9, 10, 8, 6, 1},
    {"rgba16", 3, 5, 16, 6, 0},
};

// Filtered raw data with rows of all five filter types.
Bytes RawFor(const ImageCase &c) {
  PngDecoder h = HeaderRecord(c.width, c.height, c.colorType, c.bitDepth, c.interlace);
  const DWORD bpp = PngBitsPerPixel(c.colorType, c.bitDepth);
  Bytes raw;
  unsigned row = 0;
  auto rows = [&](DWORD pixels, DWORD count) {
    DWORD length;
    PngRowLength(pixels, bpp, &length);
    for (DWORD r = 0; r < count; ++r, ++row) {
      raw.push_back(BYTE(row % 5));
      for (DWORD i = 0; i < length; ++i) raw.push_back(BYTE(row * 31 + i * 7));
    }
  };
  if (c.interlace == 0) {
    rows(c.width, c.height);
  } else {
    const DWORD mask = PngPassMask(c.width, c.height);
    for (DWORD pass = 1; pass <= 7; ++pass)
      if (mask >> (pass - 1) & 1) rows(PngPassWidth(c.width, pass), PngPassHeight(c.height, pass));
  }
  EXPECT_EQ(raw.size(), PngRawSize(&h));
  return raw;
}

Bytes PngFor(const ImageCase &c) {
  Bytes palette;
  if (c.colorType == 3)
    for (unsigned i = 0; i < (3u << c.bitDepth); ++i) palette.push_back(BYTE(i * 5));
  return MakePng(c.width, c.height, c.bitDepth, c.colorType, c.interlace, RawFor(c), palette);
}

// The image's default and every native format of its pair.
std::vector<DWORD> FormatsFor(const ImageCase &c) {
  std::vector<DWORD> formats = {kPngFormatNone};
  for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
    const DWORD code = kPngOutputFormatCodes[row];
    if (PngFormatNativeFlag(code) == 1 && PngFormatColorType(code) == c.colorType &&
        PngFormatBitDepth(code) == c.bitDepth)
      formats.push_back(code);
  }
  return formats;
}

// A module holding the PNG as RCDATA 1, for the life of one test.
struct PngModule {
  explicit PngModule(const Bytes &png) : module(PlatformCreateModule()) {
    PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(1), 0, png.data(), png.size());
  }
  ~PngModule() { PlatformFreeModule(module); }
  HMODULE module;
};

struct Injected {
  unsigned allocations = 0;
  unsigned bitmaps = 0;
};

// One decode with whatever fault is armed: the bitmap, or null with the
// code in *error. A failed step is then run once more with nothing armed,
// and must succeed, before everything is given back.
HBITMAP DecodeOnce(HMODULE module, DWORD format, DWORD mode, DWORD *error, const char *what) {
  PngDecoder d;
  PngInit(&d);
  EXPECT_EQ(PngAttachResource(&d, module, MAKEINTRESOURCEA(1)), 1u) << what;
  const DWORD decoded = PngDecode(&d);
  // The first cause: after a failed decode PngCreateBitmap says PNG_ERR_STATE.
  *error = d.error;
  HBITMAP bitmap = PngCreateBitmap(&d, nullptr, format, mode);
  if (decoded) *error = d.error;
  else EXPECT_EQ(bitmap, nullptr) << what;
  PlatformFailAllocationAt(0);
  PlatformFailBitmapAt(0);
  if (!bitmap) {
    EXPECT_EQ(d.state, decoded ? PNG_STATE_DECODED : PNG_STATE_PARSED) << what;
    if (!decoded) {
      EXPECT_EQ(d.raw, nullptr) << what;
      EXPECT_EQ(PngDecode(&d), 1u) << what << ": decode once more";
    }
    HBITMAP again = PngCreateBitmap(&d, nullptr, format, mode);
    EXPECT_NE(again, nullptr) << what << ": bitmap once more, " << PngErrorName(d.error);
    if (again) DeleteObject(again);
  }
  PngRelease(&d);
  return bitmap;
}

TEST(FaultInjection, EveryAllocationAndBitmapOfADecodeFailsCleanly) {
  Injected injected;
  for (const ImageCase &c : kImages) {
    const Bytes png = PngFor(c);
    PngModule holder(png);
    for (DWORD format : FormatsFor(c))
      for (DWORD mode : {0u, 1u}) {
        char what[96];
        snprintf(what, sizeof what, "%s format %08X mode %u", c.name, unsigned(format), unsigned(mode));
        // A clean run counts the allocations: the raw buffer, in device-bitmap
        // mode the pixel buffer, the one block of both row buffers, and for
        // Adam7 the pass row buffer.
        DWORD error;
        const Outstanding clean;
        const unsigned first = PlatformAllocationCount();
        HBITMAP bitmap = DecodeOnce(holder.module, format, mode, &error, what);
        const unsigned count = PlatformAllocationCount() - first;
        ASSERT_NE(bitmap, nullptr) << what << " " << PngErrorName(error);
        DeleteObject(bitmap);
        EXPECT_EQ(count, 2u + (mode != 0) + c.interlace) << what;
        EXPECT_NOTHING_OUTSTANDING(clean, what);

        for (unsigned n = 1; n <= count; ++n) {
          const Outstanding before;
          PlatformFailAllocationAt(n);
          EXPECT_EQ(DecodeOnce(holder.module, format, mode, &error, what), nullptr) << what << " #" << n;
          EXPECT_EQ(error, PNG_ERR_NOMEM) << what << " allocation #" << n;
          EXPECT_NOTHING_OUTSTANDING(before, what << " allocation #" << n);
          ++injected.allocations;
        }

        const Outstanding before;
        PlatformFailBitmapAt(1);
        EXPECT_EQ(DecodeOnce(holder.module, format, mode, &error, what), nullptr) << what;
        EXPECT_EQ(error, PNG_ERR_BITMAP) << what;
        EXPECT_NOTHING_OUTSTANDING(before, what << " bitmap");
        ++injected.bitmaps;
      }
  }
  RecordProperty("allocation_failures", int(injected.allocations));
  RecordProperty("bitmap_failures", int(injected.bitmaps));
  printf("[ faults   ] %u allocation and %u bitmap failures injected\n", injected.allocations,
         injected.bitmaps);
}

TEST(FaultInjection, GetPNGSkinReturnsNullUnderEveryFault) {
  const SkinLibrary &lib = TheSkinLibrary();
  ASSERT_NE(lib.module, nullptr);
  for (DWORD id : {25000u, 25001u, 25002u, 25017u}) {
    const Outstanding clean;
    const unsigned first = PlatformAllocationCount();
    HBITMAP bitmap = lib.GetPNGSkin(nullptr, id);
    const unsigned count = PlatformAllocationCount() - first;
    ASSERT_NE(bitmap, nullptr) << id;
    DeleteObject(bitmap);
    EXPECT_EQ(count, 2u) << id << ": raw buffer and row buffers";
    EXPECT_NOTHING_OUTSTANDING(clean, id);

    for (unsigned n = 1; n <= count; ++n) {
      PlatformFailAllocationAt(n);
      EXPECT_EQ(lib.GetPNGSkin(nullptr, id), nullptr) << id << " allocation #" << n;
      PlatformFailAllocationAt(0);
      EXPECT_NOTHING_OUTSTANDING(clean, id << " allocation #" << n);
    }
    PlatformFailBitmapAt(1);
    EXPECT_EQ(lib.GetPNGSkin(nullptr, id), nullptr) << id << " bitmap";
    PlatformFailBitmapAt(0);
    EXPECT_NOTHING_OUTSTANDING(clean, id << " bitmap");

    // Nothing of the faults lingers: the next call succeeds.
    bitmap = lib.GetPNGSkin(nullptr, id);
    EXPECT_NE(bitmap, nullptr) << id;
    if (bitmap) DeleteObject(bitmap);
  }
}

// A header that announces more than the heap grants fails in PngDecode with
// PNG_ERR_NOMEM, allocating nothing, and decodes once the heap allows it.
TEST(FaultInjection, HugeHeaderFailsWithNoMemUnderAnAllocationLimit) {
  PngBuilder b;
  // 2000 x 2000 8-bit RGB, 12 MB of raw data; the stream holds one row of
  // it and the rest reads as zeros.
  b.Signature().Ihdr(2000, 2000, 8, 2).Idat(ZlibStored(Bytes(6001, 0))).Iend();
  PngModule holder(b.bytes);
  const Outstanding before;
  PngDecoder d;
  PngInit(&d);
  ASSERT_EQ(PngAttachResource(&d, holder.module, MAKEINTRESOURCEA(1)), 1u);
  PlatformSetAllocationLimit(1u << 20);
  EXPECT_EQ(PngDecode(&d), 0u);
  EXPECT_EQ(d.error, PNG_ERR_NOMEM);
  EXPECT_EQ(d.state, PNG_STATE_PARSED);
  EXPECT_EQ(d.raw, nullptr);
  EXPECT_EQ(PngCreateBitmap(&d, nullptr, kPngFormatNone, 0), nullptr);
  EXPECT_EQ(d.error, PNG_ERR_STATE);
  EXPECT_NOTHING_OUTSTANDING(before, "limited");
  PlatformSetAllocationLimit(0);
  EXPECT_EQ(PngDecode(&d), 1u) << PngErrorName(d.error);
  PngRelease(&d);
  EXPECT_NOTHING_OUTSTANDING(before, "released");
}

}  // namespace

#endif  // !_WIN32
