// The skin's four images: how their files are built, their key-colour
// rules, and their agreement with the layout rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "png/parse.h"
#include "tests/support/attach.h"
#include "tests/support/skin_bitmap.h"
#include "tests/support/skin_library.h"

#if BREVANE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

struct ImageFile {
  DWORD id;
  std::vector<std::string> chunks;
  uint8_t colorType;
  int width, height, channels;
  uint8_t zlibHeader[2];
  std::string blocks;  // D dynamic, F fixed, S stored; the last one final
  std::vector<uint8_t> filters;
};

std::vector<uint8_t> FirstSubNone(int rows) {
  std::vector<uint8_t> f(rows, 0);
  f[0] = 1;
  return f;
}

const ImageFile kImages[] = {
    {25000, {"IHDR", "gAMA", "cHRM", "iCCP", "pHYs", "IDAT", "IEND"}, 2, 200, 200, 3,
     {0x78, 0x5E}, "D", FirstSubNone(200)},
    {25001, {"IHDR", "pHYs", "cHRM", "IDAT", "IEND"}, 6, 112, 16, 4, {0x78, 0xDA}, "DF",
     {1, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 2, 4, 4, 4, 1}},
    {25002, {"IHDR", "gAMA", "cHRM", "iCCP", "IDAT", "IEND"}, 2, 26, 12, 3, {0x38, 0x4F}, "F",
     FirstSubNone(12)},
    {25017, {"IHDR", "gAMA", "cHRM", "pHYs", "IDAT", "IEND"}, 6, 144, 12, 4, {0x58, 0x47}, "D",
     FirstSubNone(12)},
};

Bytes ResourceBytes(DWORD id) {
  HMODULE module = TheSkinLibrary().module;
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
  if (!r) return {};
  const BYTE *data = static_cast<const BYTE *>(LockResource(LoadResource(module, r)));
  return Bytes(data, data + SizeofResource(module, r));
}

#if BREVANE_HAVE_ZLIB
// The DEFLATE block types of a zlib stream, in order: zlib stops at every
// block boundary when asked, and the next three bits are the block header.
std::string BlockTypes(const Bytes &zlib) {
  std::string blocks;
  z_stream z = {};
  std::vector<uint8_t> out(1 << 20);
  if (inflateInit(&z) != Z_OK) return "?";
  z.next_in = const_cast<Bytef *>(zlib.data());
  z.avail_in = uInt(zlib.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  for (;;) {
    int status = inflate(&z, Z_BLOCK);
    if (status == Z_STREAM_END) break;
    if (status != Z_OK) return "?";
    if (!(z.data_type & 128) || (z.data_type & 64)) continue;
    size_t bit = size_t(z.next_in - zlib.data()) * 8 - (z.data_type & 7);
    auto take = [&](size_t at) { return (zlib[at / 8] >> (at % 8)) & 1; };
    int type = take(bit + 1) | take(bit + 2) << 1;
    blocks.push_back("SFD?"[type]);
  }
  inflateEnd(&z);
  return blocks;
}
#endif

TEST(SkinArtworkFiles, ChunksStreamsAndFiltersAreBuiltAsLaidOut) {
  for (const ImageFile &f : kImages) {
    SCOPED_TRACE(f.id);
    Bytes png = ResourceBytes(f.id);
    ASSERT_GT(png.size(), 8u);
    std::vector<std::string> chunks;
    Bytes zlib;
    size_t at = 8;
    while (at + 12 <= png.size()) {
      uint32_t length = PngReadBig32(&png[at]);
      ASSERT_LE(length, png.size() - at - 12);
      chunks.emplace_back(reinterpret_cast<const char *>(&png[at + 4]), 4);
      EXPECT_EQ(Crc32(&png[at + 4], 4 + length), PngReadBig32(&png[at + 8 + length]))
          << chunks.back();
      if (chunks.back() == "IDAT") zlib.insert(zlib.end(), &png[at + 8], &png[at + 8 + length]);
      at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "nothing after IEND";
    EXPECT_EQ(chunks, f.chunks);
    const BYTE *ihdr = &png[16];
    EXPECT_EQ(PngReadBig32(ihdr), uint32_t(f.width));
    EXPECT_EQ(PngReadBig32(ihdr + 4), uint32_t(f.height));
    EXPECT_EQ(ihdr[8], 8);
    EXPECT_EQ(ihdr[9], f.colorType);
    EXPECT_EQ(ihdr[12], 0);
    ASSERT_GE(zlib.size(), 2u);
    EXPECT_EQ(zlib[0], f.zlibHeader[0]);
    EXPECT_EQ(zlib[1], f.zlibHeader[1]);
#if BREVANE_HAVE_ZLIB
    EXPECT_EQ(BlockTypes(zlib), f.blocks);
#endif
    PngDecoder d;
    ASSERT_EQ(AttachAndDecode(&d, png), 1u);
    ASSERT_EQ(d.rawSize, DWORD(f.height * (1 + f.width * f.channels)));
    std::vector<uint8_t> filters;
    for (int row = 0; row < f.height; ++row) filters.push_back(d.raw[row * (1 + f.width * f.channels)]);
    EXPECT_EQ(filters, f.filters);
    PngRelease(&d);
  }
}

class SkinArtwork : public ::testing::Test {
 protected:
  SectionImage Decoded(DWORD id) {
    HBITMAP bitmap = TheSkinLibrary().GetPNGSkin(nullptr, id);
    SectionImage image = ReadSection(bitmap);
    DeleteObject(bitmap);
    return image;
  }
  static RECT Rect(DWORD id) {
    RECT r = {};
    TheSkinLibrary().GetRectangle(id, &r);
    return r;
  }
  static int KeysIn(const SectionImage &image, const RECT &r) {
    int keys = 0;
    for (int y = r.top < 0 ? 0 : r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) keys += image.At(x, y).IsKey();
    return keys;
  }
};

TEST_F(SkinArtwork, KeyColourIsExactOpaqueAndNothingComesNearIt) {
  for (const ImageFile &f : kImages) {
    SCOPED_TRACE(f.id);
    SectionImage image = Decoded(f.id);
    ASSERT_TRUE(image.ok);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        Pixel p = image.At(x, y);
        ASSERT_FALSE(p.NearKey()) << x << "," << y;
        ASSERT_EQ(p.alpha, 255) << x << "," << y;
      }
  }
}

TEST_F(SkinArtwork, ButtonsHaveKeyColourAtTheirCornersOnly) {
  SectionImage buttons = Decoded(25017);
  ASSERT_TRUE(buttons.ok);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 144; ++x) {
      bool corner = (x % 12 == 0 || x % 12 == 11) && (y == 0 || y == 11);
      EXPECT_EQ(buttons.At(x, y).IsKey(), corner) << x << "," << y;
    }
}

TEST_F(SkinArtwork, GlyphPairHasFourColoursAndKeyedFirstColumns) {
  SectionImage glyphs = Decoded(25002);
  ASSERT_TRUE(glyphs.ok);
  std::set<uint32_t> colours;
  for (int y = 0; y < 12; ++y) {
    EXPECT_TRUE(glyphs.At(0, y).IsKey());
    EXPECT_TRUE(glyphs.At(13, y).IsKey());
    for (int x = 0; x < 26; ++x) {
      Pixel p = glyphs.At(x, y);
      colours.insert(uint32_t(p.red) << 16 | p.green << 8 | p.blue);
    }
  }
  EXPECT_EQ(colours.size(), 4u);
}

TEST_F(SkinArtwork, IconsSitOnKeyColour) {
  SectionImage icons = Decoded(25001);
  ASSERT_TRUE(icons.ok);
  for (int k = 0; k < 7; ++k) {
    RECT cell = {16 * k, 0, 16 * k + 16, 16};
    int keys = KeysIn(icons, cell);
    EXPECT_GT(keys, 0) << "icon " << k;
    EXPECT_LT(keys, 16 * 16) << "icon " << k;
  }
}

TEST_F(SkinArtwork, NoteAgreesWithTheLayoutRectangles) {
  SectionImage note = Decoded(25000);
  ASSERT_TRUE(note.ok);
  for (auto corner : {std::make_pair(0, 0), {199, 0}, {0, 199}, {199, 199}})
    EXPECT_TRUE(note.At(corner.first, corner.second).IsKey());
  // The main area, the row of cells and the glyph place lie on the paper.
  for (DWORD id : {25010u, 25012u, 25013u, 25014u, 25015u, 25023u, 25024u, 25025u, 25019u})
    EXPECT_EQ(KeysIn(note, Rect(id)), 0) << id;
  // Only the pin reaches the top row, and it lies inside its rectangle.
  RECT pin = Rect(25011);
  int top = 0;
  for (int x = 0; x < 200; ++x)
    if (!note.At(x, 0).IsKey()) {
      ++top;
      EXPECT_TRUE(x >= pin.left && x < pin.right) << x;
    }
  EXPECT_GT(top, 0);
  EXPECT_GE(Rect(25019).left, pin.right) << "glyphs right of the pin";
  EXPECT_LE(Rect(25015).right, pin.left) << "cells left of the pin";
  // The button strip runs along the bottom edge, partly over the torn edge.
  RECT strip = Rect(25018);
  int stripKeys = KeysIn(note, strip);
  EXPECT_GT(stripKeys, 0);
  EXPECT_LT(stripKeys, (strip.right - strip.left) * (strip.bottom - strip.top));
}

}  // namespace
