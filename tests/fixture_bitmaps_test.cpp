// The decoder over PNG resources of a module, as the host's DLL runs it:
// the fixture images with colour tables, read back through GetObject and
// GetDIBits (on Windows from the test program's own resources).
#include <gtest/gtest.h>

#include <vector>

#include "png/png_decoder.h"
#include "tests/support/skin_library.h"

namespace {

struct ReadBack {
  DIBSECTION ds;
  PngBitmapInfo info;  // header and colour table from GetDIBits
  std::vector<BYTE> rows;
};

// Attach, decode and create a section from fixture resource `id`.
bool DecodeFixture(DWORD id, ReadBack &out) {
  PngDecoder d;
  PngInit(&d);
  PngAttachResource(&d, FixtureModule(), MAKEINTRESOURCEA(id));
  PngDecode(&d);
  HBITMAP bitmap = PngCreateBitmap(&d, nullptr, 0xFFFFFFFF, 0);
  PngRelease(&d);
  if (!bitmap) return false;
  bool ok = GetObject(bitmap, sizeof out.ds, &out.ds) == int(sizeof out.ds);
  if (ok) {
    const BITMAP &bm = out.ds.dsBm;
    out.info = {};
    out.info.bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, bm.bmBitsPixel,
                          BI_RGB, 0, 0, 0, 0, 0};
    out.rows.assign(size_t(bm.bmWidthBytes) * bm.bmHeight, 0);
    HDC dc = GetDC(nullptr);
    ok = GetDIBits(dc, bitmap, 0, bm.bmHeight, out.rows.data(),
                   reinterpret_cast<BITMAPINFO *>(&out.info), DIB_RGB_COLORS) == bm.bmHeight;
    ReleaseDC(nullptr, dc);
  }
  DeleteObject(bitmap);
  return ok;
}

TEST(FixtureBitmaps, TwoBitPaletteAdam7BecomesFourBitIndicesWithThePalette) {
  ReadBack r;
  ASSERT_TRUE(DecodeFixture(10, r));
  EXPECT_EQ(r.ds.dsBm.bmWidth, 5);
  EXPECT_EQ(r.ds.dsBm.bmHeight, 3);
  EXPECT_EQ(r.ds.dsBm.bmBitsPixel, 4);
  EXPECT_EQ(r.ds.dsBm.bmWidthBytes, 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      BYTE pair = r.rows[size_t(y) * 4 + x / 2];
      EXPECT_EQ(x % 2 ? pair & 15 : pair >> 4, (x + y) % 4) << x << "," << y;
    }
  const BYTE palette[4][3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 250}};
  for (int i = 0; i < 16; ++i) {
    const RGBQUAD &c = r.info.bmiColors[i];
    BYTE red = i < 4 ? palette[i][0] : 0, green = i < 4 ? palette[i][1] : 0,
         blue = i < 4 ? palette[i][2] : 0;
    EXPECT_EQ(c.rgbRed, red) << i;
    EXPECT_EQ(c.rgbGreen, green) << i;
    EXPECT_EQ(c.rgbBlue, blue) << i;
  }
}

TEST(FixtureBitmaps, SixteenBitGreyBecomesHighBytesOverAGreyRamp) {
  ReadBack r;
  ASSERT_TRUE(DecodeFixture(11, r));
  EXPECT_EQ(r.ds.dsBm.bmWidth, 3);
  EXPECT_EQ(r.ds.dsBm.bmHeight, 2);
  EXPECT_EQ(r.ds.dsBm.bmBitsPixel, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.rows[size_t(y) * 4 + x], 0x10 * (x + 3 * y));
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(r.info.bmiColors[i].rgbRed, i);
    EXPECT_EQ(r.info.bmiColors[i].rgbBlue, i);
  }
}

}  // namespace
