/*
 * Checks the step from a decoded PNG to a bitmap: the header and colour table, the pixels, the
 * accepted formats and the clean-up after a failure. The tests build a small PNG in memory, attach
 * and decode it, ask for a bitmap and compare the result with values worked out by hand. Off
 * Windows, counters of the platform layer also show whether a refused or failed call left a device
 * context, object or heap block behind, and its failure switches force errors at a chosen call.
 * Those switches hold until they are set again, so a test that arms one has to disarm it.
 */
#include "png/formats.h"
#include "png/png_decoder.h"
#include "png/raw_layout.h"
#include "tests/support/attach.h"
#include "tests/support/header_record.h"
#include "tests/support/png_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

namespace {

// Raw data of filter-0 rows for a header, each row's bytes from `fill`.
Bytes PlainRaw(DWORD width, DWORD height, BYTE colorType, BYTE bitDepth, BYTE interlace,
               BYTE fill = 0) {
  PngDecoder header = HeaderRecord(width, height, colorType, bitDepth, interlace);
  // The fill also lands on the filter bytes, so both branches below set those back to 0. Left at a
  // value such as 0x42, they would be refused as filter types.
  Bytes raw(PngRawSize(&header), fill);
  if (interlace == 0) {
    DWORD length;
    PngRowLength(width, PngBitsPerPixel(colorType, bitDepth), &length);
    for (DWORD y = 0; y < height; ++y) raw[y * (length + 1)] = 0;
  } else {
    // Filter bytes are found by walking the passes.
    size_t at = 0;
    // A 5 x 2 image of 2 bits per pixel has passes 1, 2, 4, 6 and 7. Their rows put filter bytes
    // at offsets 0, 2, 4, 6 and 8 of 11 bytes.
    const DWORD mask = PngPassMask(width, height);
    for (DWORD pass = 1; pass <= 7; ++pass) {
      // Absent passes are skipped before their size is asked for, since the pass width and height
      // are meaningless for them.
      if (!(mask >> (pass - 1) & 1)) continue;
      DWORD length;
      PngRowLength(PngPassWidth(width, pass), PngBitsPerPixel(colorType, bitDepth), &length);
      for (DWORD r = 0; r < PngPassHeight(height, pass); ++r, at += length + 1) raw[at] = 0;
    }
  }
  return raw;
}

// A decoded image with its PNG bytes kept alive for the decoder's pointers.
struct Decoded {
  Bytes png;
  PngDecoder decoder{};
  // EXPECT is used because the ASSERT macros return from the function and cannot stand in a
  // constructor. A failed decode is therefore reported, and the test body still runs.
  explicit Decoded(Bytes bytes) : png(std::move(bytes)) {
    EXPECT_EQ(AttachAndDecode(&decoder, png), 1u) << PngErrorName(decoder.error);
  }
  // The destructor body runs before the members are destroyed, so the PNG bytes still exist while
  // the decoder is released.
  ~Decoded() { PngRelease(&decoder); }
};

// Entry i is red i, green 3i modulo 256 and blue 255 - i, so entry 100 is (100, 44, 155). Red and
// blue differ in every entry, which exposes a swapped channel order.
Bytes Palette(DWORD entries) {
  Bytes rgb;
  for (DWORD i = 0; i < entries; ++i) {
    rgb.push_back(BYTE(i));
    rgb.push_back(BYTE(i * 3));
    rgb.push_back(BYTE(255 - i));
  }
  return rgb;
}

// What the header, colour table and default format must be for one pair of colour type and bit
// depth. rampEntries is the length of the expected grey ramp, 0 where there is none.
struct InfoCase {
  BYTE colorType, bitDepth;
  WORD bitCount;
  DWORD clrUsed, rampEntries, defaultFormat;
};

TEST(FillBitmapInfo, HeaderTablesAndDefaultOfEveryPair) {
  // 2-bit images are expected in 4-bit bitmaps, and 16-bit samples come down to 8. Palette images
  // expect clrUsed 0 although their table is filled.
  const InfoCase cases[] = {
      {0, 1, 1, 2, 2, 0x00010100},      {0, 2, 4, 4, 4, 0x0002010B},
      {0, 4, 4, 16, 16, 0x00040100},    {0, 8, 8, 256, 256, 0x00080100},
      {0, 16, 8, 256, 256, 0x00100106}, {2, 8, 24, 0, 0, 0x0208010C},
      {2, 16, 24, 0, 0, 0x02100107},    {3, 1, 1, 0, 0, 0x03010100},
      {3, 2, 4, 0, 0, 0x0302010B},      {3, 4, 4, 0, 0, 0x03040100},
      {3, 8, 8, 0, 0, 0x03080100},      {4, 8, 8, 256, 256, 0x04080106},
      {4, 16, 8, 256, 256, 0x0410010A}, {6, 8, 32, 0, 0, 0x0608010E},
      {6, 16, 32, 0, 0, 0x06100109},
  };
  for (const InfoCase &c : cases) {
    Decoded image(MakePng(3, 2, c.bitDepth, c.colorType, 0, PlainRaw(3, 2, c.colorType, c.bitDepth, 0),
                          c.colorType == 3 ? Palette(2) : Bytes()));
    PngBitmapInfo info;
    // A header field that the call leaves unwritten keeps its 0xCD bytes and fails the checks
    // below.
    std::memset(&info, 0xCD, sizeof info);
    DWORD defaultFormat = 0;
    ASSERT_EQ(PngFillBitmapInfo(&image.decoder, reinterpret_cast<BITMAPINFO *>(&info),
                                &defaultFormat), 1u);
    const BITMAPINFOHEADER &h = info.bmiHeader;
    SCOPED_TRACE(testing::Message() << int(c.colorType) << "/" << int(c.bitDepth));
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    // A negative height marks a top-down bitmap, whose first row in memory is the top one, the
    // order in which PNG rows arrive.
    EXPECT_EQ(h.biHeight, -2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
    // ORing the four fields lets one comparison require that each of them is 0.
    EXPECT_EQ(h.biSizeImage | DWORD(h.biXPelsPerMeter) | DWORD(h.biYPelsPerMeter) |
                  h.biClrImportant, 0u);
    EXPECT_EQ(h.biClrUsed, c.clrUsed);
    EXPECT_EQ(defaultFormat, c.defaultFormat);
    for (DWORD i = 0; i < c.rampEntries; ++i) {
      // 4 entries give 0, 85, 170 and 255; 16 entries go up in steps of 17; with 256 the level is
      // i itself. The loop does not run for 0 entries, so the divisor is never taken from that
      // case.
      const BYTE level = BYTE(i * 255 / (c.rampEntries - 1));
      ASSERT_EQ(info.bmiColors[i].rgbBlue, level) << i;
      ASSERT_EQ(info.bmiColors[i].rgbGreen, level) << i;
      ASSERT_EQ(info.bmiColors[i].rgbRed, level) << i;
      ASSERT_EQ(info.bmiColors[i].rgbReserved, 0) << i;
    }
    // Nothing of the frame's old contents is left in the table.
    const DWORD firstUnfilled = c.colorType == 3 ? 2 : c.rampEntries;
    // An RGB image has neither palette nor ramp, so here the scan covers the whole table from
    // entry 0.
    for (DWORD i = firstUnfilled; i < 256; ++i) {
      const RGBQUAD &q = info.bmiColors[i];
      ASSERT_EQ(q.rgbBlue | q.rgbGreen | q.rgbRed | q.rgbReserved, 0) << i;
    }
  }
}

TEST(FillBitmapInfo, PaletteEntriesInBlueGreenRedOrder) {
  Decoded image(MakePng(4, 1, 2, 3, 0, PlainRaw(4, 1, 3, 2, 0), Palette(4)));
  PngBitmapInfo info;
  DWORD defaultFormat;
  PngFillBitmapInfo(&image.decoder, reinterpret_cast<BITMAPINFO *>(&info), &defaultFormat);
  EXPECT_EQ(info.bmiHeader.biBitCount, 4);
  EXPECT_EQ(info.bmiHeader.biClrUsed, 0u);
  for (DWORD i = 0; i < 4; ++i) {
    EXPECT_EQ(info.bmiColors[i].rgbRed, BYTE(i));
    EXPECT_EQ(info.bmiColors[i].rgbGreen, BYTE(i * 3));
    EXPECT_EQ(info.bmiColors[i].rgbBlue, BYTE(255 - i));
    EXPECT_EQ(info.bmiColors[i].rgbReserved, 0);
  }
}

TEST(FillBitmapInfo, LongPaletteGivesItsFirst256Entries) {
  Bytes rgb = Palette(256);
  for (int i = 0; i < 44 * 3; ++i) rgb.push_back(0x77);  // 300 entries in all
  Decoded image(MakePng(2, 1, 8, 3, 0, PlainRaw(2, 1, 3, 8, 0), rgb));
  // The decoder keeps the full count of 300, so the limit of 256 has to be applied when the table
  // is filled.
  ASSERT_EQ(image.decoder.paletteCount, 300u);
  // The guard bytes directly follow the colour table. Copying all 300 entries would write 44 x 4 =
  // 176 bytes past it and change them.
  struct {
    PngBitmapInfo info;
    BYTE after[64];
  } guarded;
  std::memset(&guarded, 0xCD, sizeof guarded);
  DWORD defaultFormat;
  PngFillBitmapInfo(&image.decoder, reinterpret_cast<BITMAPINFO *>(&guarded.info), &defaultFormat);
  // Entry 255 is the last one built by Palette, red 255 and blue 0; one of the appended entries
  // would show 0x77 in both.
  EXPECT_EQ(guarded.info.bmiColors[255].rgbRed, 255);
  EXPECT_EQ(guarded.info.bmiColors[255].rgbBlue, 0);
  for (BYTE b : guarded.after) ASSERT_EQ(b, 0xCD);
}

// Creates a section from `png` and returns its pixel rows (stride bytes
// each) with its bit count.
struct SectionPixels {
  WORD bitsPixel = 0;
  LONG widthBytes = 0;
  Bytes bytes;
};

// Copies the rows out through the section's own memory, so the result stays valid after the bitmap
// is deleted. It needs a bitmap made in mode 0, because a device bitmap does not fill a
// DIBSECTION. The caller supplies the height, and the copied rows include their padding.
SectionPixels ReadSection(HBITMAP bitmap, DWORD height) {
  SectionPixels out;
  DIBSECTION ds;
  EXPECT_EQ(GetObject(bitmap, sizeof(DIBSECTION), &ds), int(sizeof(DIBSECTION)));
  out.bitsPixel = ds.dsBm.bmBitsPixel;
  out.widthBytes = ds.dsBm.bmWidthBytes;
  const BYTE *bits = static_cast<const BYTE *>(ds.dsBm.bmBits);
  out.bytes.assign(bits, bits + size_t(ds.dsBm.bmWidthBytes) * height);
  return out;
}

TEST(CreateBitmap, RgbImagesBecomeTopDownBlueGreenRed) {
  Decoded image(MakePng(2, 2, 8, 2, 0, {0, 1, 2, 3, 4, 5, 6, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  HBITMAP bitmap = PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, 0);
  ASSERT_NE(bitmap, nullptr) << PngErrorName(image.decoder.error);
  const SectionPixels pixels = ReadSection(bitmap, 2);
  EXPECT_EQ(pixels.bitsPixel, 24);
  // Two pixels take 6 bytes and the row is padded to 8, so the second row starts at offset 8 and
  // the padding is left out of the comparison.
  ASSERT_EQ(pixels.widthBytes, 8);
  const Bytes top(pixels.bytes.begin(), pixels.bytes.begin() + 6);
  const Bytes bottom(pixels.bytes.begin() + 8, pixels.bytes.begin() + 14);
  EXPECT_EQ(top, Bytes({3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(bottom, Bytes({0x30, 0x20, 0x10, 0x60, 0x50, 0x40}));
  DeleteObject(bitmap);
}

TEST(CreateBitmap, AlphaDroppingFormatsGive24Bits) {
  const Bytes raw = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  Decoded image(MakePng(2, 1, 8, 6, 0, raw));
  HBITMAP full = PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, 0);
  // Both bitmaps come from one decoder and exist together, so creating the first must leave the
  // decoded data usable for the second.
  HBITMAP dropped = PngCreateBitmap(&image.decoder, nullptr, 0x0608010D, 0);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(dropped, nullptr);
  const SectionPixels a = ReadSection(full, 1), b = ReadSection(dropped, 1);
  EXPECT_EQ(a.bitsPixel, 32);
  // Colour bytes are reordered but not multiplied by alpha: 1, 2, 3 with alpha 4 becomes 3, 2, 1,
  // 4.
  EXPECT_EQ(Bytes(a.bytes.begin(), a.bytes.begin() + 8), Bytes({3, 2, 1, 4, 7, 6, 5, 8}));
  EXPECT_EQ(b.bitsPixel, 24);
  EXPECT_EQ(Bytes(b.bytes.begin(), b.bytes.begin() + 6), Bytes({3, 2, 1, 7, 6, 5}));
  DeleteObject(full);
  DeleteObject(dropped);
}

// Every native row of the format table is accepted for its own pair, and
// gives a bitmap of its output bits per pixel, interlaced or not.
TEST(CreateBitmap, EveryNativeFormatOfThePairIsAccepted) {
  for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
    const DWORD code = kPngOutputFormatCodes[row];
    if (PngFormatNativeFlag(code) != 1) continue;
    const BYTE colorType = BYTE(PngFormatColorType(code)), bitDepth = BYTE(PngFormatBitDepth(code));
    for (BYTE interlace : {BYTE(0), BYTE(1)}) {
      // With 5 x 3 pixels the interlaced image has every pass but 3, which starts at row 4.
      Decoded image(MakePng(5, 3, bitDepth, colorType, interlace,
                            PlainRaw(5, 3, colorType, bitDepth, interlace, 0x00),
                            colorType == 3 ? Palette(4) : Bytes()));
      HBITMAP bitmap = PngCreateBitmap(&image.decoder, nullptr, code, 0);
      ASSERT_NE(bitmap, nullptr) << std::hex << code << " " << PngErrorName(image.decoder.error);
      // The code table and the bits-per-pixel table are parallel, so the same row index serves
      // both.
      EXPECT_EQ(ReadSection(bitmap, 3).bitsPixel, kPngOutputBitsPerPixel[row]) << std::hex << code;
      DeleteObject(bitmap);
    }
  }
}

TEST(CreateBitmap, FormatsThatDoNotFitTheImageAreRefused) {
  Decoded rgba(MakePng(2, 2, 8, 6, 0, PlainRaw(2, 2, 6, 8, 0)));
  Decoded grey2(MakePng(2, 2, 2, 0, 0, PlainRaw(2, 2, 0, 2, 0)));
  struct {
    PngDecoder *decoder;
    DWORD format;
  } cases[] = {
      {&rgba.decoder, 0x0208010C},   // another colour type
      {&rgba.decoder, 0x0610010E},   // another bit depth
      {&rgba.decoder, 0x0608000E},   // native flag 0
      {&rgba.decoder, 0x0608020E},   // native flag 2
      {&rgba.decoder, 0x06080100},   // the pair's, but no row of the table
      {&rgba.decoder, 0x0608010B},   // a converter of another pair
      {&rgba.decoder, 0x060801FF},   // no converter at all
      {&grey2.decoder, 0x00020000},  // a non-native row of the pair
  };
#ifndef _WIN32
  const unsigned dcs = PlatformOutstandingDCs(), objects = PlatformOutstandingObjects();
#endif
  for (const auto &c : cases) {
    // Cleared for each case, so the code checked below must come from this call and not from the
    // case before.
    c.decoder->error = PNG_OK;
    EXPECT_EQ(PngCreateBitmap(c.decoder, nullptr, c.format, 0), nullptr) << std::hex << c.format;
    EXPECT_EQ(c.decoder->error, DWORD(PNG_ERR_BADFORMAT)) << std::hex << c.format;
    // A refused format leaves the image decoded, so the caller can try again with another format.
    EXPECT_EQ(c.decoder->state, DWORD(PNG_STATE_DECODED));
  }
#ifndef _WIN32
  EXPECT_EQ(PlatformOutstandingDCs(), dcs);
  EXPECT_EQ(PlatformOutstandingObjects(), objects);
#endif
}

TEST(CreateBitmap, RefusedOutsideTheDecodedState) {
  const Bytes png = MakePng(2, 2, 8, 0, 0, PlainRaw(2, 2, 0, 8, 0));
  PngDecoder decoder;
  PngInit(&decoder);
  EXPECT_EQ(PngCreateBitmap(&decoder, nullptr, kPngFormatNone, 0), nullptr);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_STATE));
  // The refusal above left an error code in the record, and attaching must still succeed after it.
  ASSERT_EQ(AttachPngBytes(&decoder, png), 1u);
  EXPECT_EQ(PngCreateBitmap(&decoder, nullptr, kPngFormatNone, 1), nullptr);
  EXPECT_EQ(decoder.error, DWORD(PNG_ERR_STATE));
  EXPECT_EQ(decoder.state, DWORD(PNG_STATE_PARSED));
  PngRelease(&decoder);
}

// A palette image without PLTE has no colours: refused before any device
// context or bitmap is taken.
TEST(CreateBitmap, PaletteImageWithoutPlteIsRefused) {
  // No palette is passed, so the file has no PLTE chunk. Decoding is still expected to succeed,
  // and the refusal comes only when a bitmap is asked for.
  Decoded image(MakePng(4, 1, 2, 3, 0, PlainRaw(4, 1, 3, 2, 0)));
  ASSERT_EQ(image.decoder.palette, nullptr);
#ifndef _WIN32
  const unsigned dcs = PlatformOutstandingDCs(), objects = PlatformOutstandingObjects();
#endif
  for (DWORD mode : {0u, 1u}) {
    EXPECT_EQ(PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, mode), nullptr);
    EXPECT_EQ(image.decoder.error, DWORD(PNG_ERR_BADFILE));
  }
#ifndef _WIN32
  EXPECT_EQ(PlatformOutstandingDCs(), dcs);
  EXPECT_EQ(PlatformOutstandingObjects(), objects);
#endif
}

TEST(CreateBitmap, DeviceBitmapModeHoldsThePixels) {
  // 2-bit palette, 5 wide, widened to a 4-bit bitmap; row 0 holds the
  // indices 0 1 2 3 1 and row 1 holds 3 2 1 0 0, plain and interlaced.
  const Bytes palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // 0x1B is 00 01 10 11 in binary, the indices 0 1 2 3, and the top bits of 0x40 give the fifth
  // index, 1.
  const Bytes plainRaw = {0, 0x1B, 0x40, 0, 0xE4, 0x00};
  // Passes 1, 2, 4, 6 (row 0) and 7 (row 1).
  const Bytes adam7Raw = {0, 0x00, 0, 0x40, 0, 0x80, 0, 0x70, 0, 0xE4, 0x00};
  // Pass 1 supplies column 0, pass 2 column 4, pass 4 column 2, and pass 6 columns 1 and 3 from
  // 0x70, the indices 1 and 3. Both layouts must therefore end in the same picture.
  for (BYTE interlace : {BYTE(0), BYTE(1)}) {
    Decoded image(MakePng(5, 2, 2, 3, interlace, interlace ? adam7Raw : plainRaw, palette));
    HBITMAP bitmap = PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, 1);
    ASSERT_NE(bitmap, nullptr) << PngErrorName(image.decoder.error);
    PngBitmapInfo request{};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = 5;
    request.bmiHeader.biHeight = -2;
    request.bmiHeader.biPlanes = 1;
    // Reading back at 32 bits gives colours instead of indices, and rows of 20 bytes without
    // padding, which the pixel offset below relies on.
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> pixels(5 * 4 * 2, 0xEE);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 2, pixels.data(), reinterpret_cast<BITMAPINFO *>(&request),
                        DIB_RGB_COLORS), 2);
    ReleaseDC(nullptr, dc);
    const int indices[2][5] = {{0, 1, 2, 3, 1}, {3, 2, 1, 0, 0}};
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 5; ++x) {
        const BYTE *p = &pixels[(y * 5 + x) * 4];
        const int i = indices[y][x];
        // PLTE stores red, green, blue while the bitmap stores blue first: index 3 reads palette
        // bytes 100, 110, 120 and must appear as 120, 110, 100.
        EXPECT_EQ(p[0], palette[i * 3 + 2]) << x << "," << y << " interlace " << int(interlace);
        EXPECT_EQ(p[1], palette[i * 3 + 1]) << x << "," << y << " interlace " << int(interlace);
        EXPECT_EQ(p[2], palette[i * 3]) << x << "," << y << " interlace " << int(interlace);
      }
    }
    DeleteObject(bitmap);
  }
}

#ifndef _WIN32
// The counts are taken when the object is constructed, so the place of its declaration sets the
// baseline for ExpectUnchanged.
struct Outstanding {
  unsigned blocks = PlatformOutstandingBlocks();
  unsigned dcs = PlatformOutstandingDCs();
  unsigned objects = PlatformOutstandingObjects();
  void ExpectUnchanged() const {
    EXPECT_EQ(PlatformOutstandingBlocks(), blocks);
    EXPECT_EQ(PlatformOutstandingDCs(), dcs);
    EXPECT_EQ(PlatformOutstandingObjects(), objects);
  }
};

// Every failure after the device context was taken gives it back, deletes
// the section and frees the heap buffer.
TEST(CreateBitmap, FailuresReleaseEverythingTaken) {
  // Interlaced on purpose: the pass row buffer is allocated only for such an image, and the cases
  // below make that allocation fail too.
  Decoded image(MakePng(3, 3, 8, 2, 1, PlainRaw(3, 3, 2, 8, 1, 0x42)));
  // The numbers say which allocation or bitmap call fails, counted from 1, with 0 for none. Mode 1
  // allocates its pixel buffer first, so the row buffers are allocation 1 in mode 0 but 2 in mode
  // 1.
  struct {
    DWORD mode;
    unsigned failAllocation, failBitmap;
    DWORD error;
  } cases[] = {
      {0, 0, 1, PNG_ERR_BITMAP},  // CreateDIBSection
      {1, 0, 1, PNG_ERR_BITMAP},  // CreateDIBitmap
      {1, 1, 0, PNG_ERR_NOMEM},   // the device-bitmap pixel buffer
      {0, 1, 0, PNG_ERR_NOMEM},   // the row buffers
      {1, 2, 0, PNG_ERR_NOMEM},
      {0, 2, 0, PNG_ERR_NOMEM},   // the pass row buffer
      {1, 3, 0, PNG_ERR_NOMEM},
  };
  for (const auto &c : cases) {
    image.decoder.error = PNG_OK;
    const Outstanding before;
    PlatformFailAllocationAt(c.failAllocation);
    PlatformFailBitmapAt(c.failBitmap);
    EXPECT_EQ(PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, c.mode), nullptr);
    // Both switches are turned off before the checks, so no later case or test inherits a pending
    // failure.
    PlatformFailAllocationAt(0);
    PlatformFailBitmapAt(0);
    EXPECT_EQ(image.decoder.error, c.error)
        << "mode " << c.mode << " allocation " << c.failAllocation << " bitmap " << c.failBitmap;
    before.ExpectUnchanged();
  }
  // And afterwards the same decoder still gives a bitmap.
  HBITMAP bitmap = PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, 0);
  EXPECT_NE(bitmap, nullptr);
  DeleteObject(bitmap);
}

// A reconstruction failure sets no code of its own and leaves nothing.
TEST(CreateBitmap, BadFilterTypeFailsWithoutLeftovers) {
  // The second row has filter type 5, above the highest type, 4. The first row is valid, so the
  // failure comes after a row has already been converted.
  Decoded image(MakePng(2, 2, 8, 0, 0, {0, 1, 2, 5, 3, 4}));
  for (DWORD mode : {0u, 1u}) {
    const Outstanding before;
    EXPECT_EQ(PngCreateBitmap(&image.decoder, nullptr, kPngFormatNone, mode), nullptr);
    // The code stays PNG_OK although no bitmap is returned, so a caller has to test the handle and
    // not the error alone.
    EXPECT_EQ(image.decoder.error, DWORD(PNG_OK));
    before.ExpectUnchanged();
  }
}

// New sections are zeros, as on Windows, unless a test program asks for a
// fill that shows unwritten pixels (this one does, for all its tests).
TEST(CreateBitmap, NewSectionsAreZerosUnlessAFillIsAsked) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 5;
  info.bmiHeader.biHeight = -3;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  // -1 asks for the default zeros. The loop ends on 0xA5, and that setting is not taken back here.
  for (int fill : {-1, 0x5A, 0xA5}) {
    PlatformFillNewSections(fill);
    void *bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    const BYTE *bytes = static_cast<const BYTE *>(bits);
    // Five 24-bit pixels take 15 bytes, padded to 16, so three rows make 48. The comparison
    // precedes DeleteObject because the memory belongs to the section.
    EXPECT_EQ(Bytes(bytes, bytes + 16 * 3), Bytes(16 * 3, BYTE(fill < 0 ? 0 : fill))) << fill;
    DeleteObject(section);
  }
}
#endif

}  // namespace
