// The skin's four images: how their files are built, and, as the host gets
// them, the contract's rules on them and the layout, by skinkit's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "png/parse.h"
#include "tests/support/attach.h"
#include "tests/support/skin_bitmap.h"
#include "tests/support/skin_library.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/contract.h"

#if BREVANE_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// How one image file is expected to be built. The test below reads the chunk list, header fields
// and zlib bytes from the file itself, and the filter types from the decoder's raw rows.
// `channels` is there to work out the row length: 1 + width * channels bytes at 8 bits per sample.
struct ImageFile {
  DWORD id;
  // In file order and with repeats, so data split over two IDAT chunks would not match a list that
  // names one.
  std::vector<std::string> chunks;
  uint8_t colorType;
  int width, height, channels;
  uint8_t zlibHeader[2];
  std::string blocks;  // D dynamic, F fixed, S stored; the last one final
  // One filter type per row, top row first, so the count must equal `height`.
  std::vector<uint8_t> filters;
};

// Filter type 1 on the first row and 0 on the others; `rows` must be at least 1, because f[0] is
// written unconditionally.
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

// A copy of the resource's bytes, or an empty list if the module has no such resource; the size
// check in the test then stops on it.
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
  // Has to hold the whole inflated image, since the output pointer is never wound back; the
  // largest in the table needs 200 * (1 + 200 * 3) = 120200 bytes.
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
    // 128 marks a stop at a block boundary, which includes the one between the zlib header and the
    // first block. 64 marks the last block: no block header follows its end, so nothing may be
    // read there.
    if (!(z.data_type & 128) || (z.data_type & 64)) continue;
    // The low three bits of data_type count the bits not yet used in the last byte taken. With 10
    // bytes taken and 3 bits unused, the next block header starts at bit 10 * 8 - 3 = 77.
    size_t bit = size_t(z.next_in - zlib.data()) * 8 - (z.data_type & 7);
    auto take = [&](size_t at) { return (zlib[at / 8] >> (at % 8)) & 1; };
    // The header's first bit is the final-block flag; the type follows in two bits, low bit first:
    // 0 stored, 1 fixed, 2 dynamic. In the example above these are bits 78 and 79.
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
    // 12 bytes are the least a chunk takes: length, type and CRC, 4 each. The loop condition also
    // keeps the subtraction in the next check from wrapping.
    while (at + 12 <= png.size()) {
      uint32_t length = PngReadBig32(&png[at]);
      ASSERT_LE(length, png.size() - at - 12);
      chunks.emplace_back(reinterpret_cast<const char *>(&png[at + 4]), 4);
      // The CRC covers the type and the data but not the length field, hence 4 + length bytes from
      // the type on.
      EXPECT_EQ(Crc32(&png[at + 4], 4 + length), PngReadBig32(&png[at + 8 + length]))
          << chunks.back();
      // The IDAT chunks' data joined in order forms one zlib stream.
      if (chunks.back() == "IDAT") zlib.insert(zlib.end(), &png[at + 8], &png[at + 8 + length]);
      at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "nothing after IEND";
    EXPECT_EQ(chunks, f.chunks);
    // 8 signature bytes, then 4 of length and 4 of type, put the IHDR data at byte 16.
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
    // Must hold before the loop below indexes d.raw by row; for the 26x12 image it is 12 * (1 + 26
    // * 3) = 948.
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
  // Counts the key-coloured pixels in `r`, whose right and bottom edges are exclusive.
  static int KeysIn(const SectionImage &image, const RECT &r) {
    int keys = 0;
    for (int y = r.top < 0 ? 0 : r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) keys += image.At(x, y).IsKey();
    return keys;
  }
};

// The images as the host gets them (GetPNGSkin) and the rectangles as it
// reads them (GetRectangle), held to the contract by skinkit's own checks:
// the key colour exact and where it must be, nothing near it, every pixel
// opaque, and each rectangle where the paper allows. A fault planted in
// either shows that the checks see them.
TEST_F(SkinArtwork, ImagesAndLayoutPassTheContractsChecksAsTheHostGetsThem) {
  std::map<uint16_t, Image> images;
  for (const SkinFolderImage &want : kSkinFolderImages) {
    HBITMAP bitmap = TheSkinLibrary().GetPNGSkin(nullptr, want.id);
    Image image;
    std::string error;
    ASSERT_TRUE(ImageFromBitmap(bitmap, image, error)) << want.file << ": " << error;
    DeleteObject(bitmap);
    images[want.id] = std::move(image);
  }
  std::map<uint16_t, RECT> rects;
  for (const SkinFolderValue &value : kSkinFolderValues)
    if (*value.type == kTypeDim) rects[value.id] = Rect(value.id);
  CheckReport report = CheckSkinArtwork(images, rects);
  std::string lines;
  for (const Finding &f : report.violations) lines += "\n" + FindingText(f);
  EXPECT_TRUE(report.violations.empty()) << lines;
  EXPECT_TRUE(report.notes.empty());

  struct Planted {
    const char *what;
    std::function<void(std::map<uint16_t, Image> &, std::map<uint16_t, RECT> &)> plant;
    Rule rule;
    uint16_t id;
  };
  // Overwrites one pixel, taking rows as packed RGBA without padding: in an image 112 pixels wide,
  // (5, 5) starts at byte (5 * 112 + 5) * 4 = 2260.
  auto paint = [](Image &image, int x, int y, std::initializer_list<uint8_t> rgba) {
    std::copy(rgba.begin(), rgba.end(), image.rgba.begin() + long((size_t(y) * size_t(image.width) + size_t(x)) * 4));
  };
  // {250, 10, 250} is close to the key colour and {255, 0, 255} is the key itself, so the two fall
  // under different rules. The glyph area moves by both edges, which keeps its width and changes
  // its position alone.
  const Planted kPlanted[] = {
      {"a note corner painted", [&](auto &i, auto &) { paint(i[kNoteImageId], 0, 0, {10, 10, 10, 255}); },
       Rule::kKeyColourPlaces, kNoteImageId},
      {"an icon pixel near the key", [&](auto &i, auto &) { paint(i[kIconImageId], 5, 5, {250, 10, 250, 255}); },
       Rule::kNearKeyColour, kIconImageId},
      {"a button's face keyed", [&](auto &i, auto &) { paint(i[kButtonImageId], 5, 5, {255, 0, 255, 255}); },
       Rule::kKeyColourPlaces, kButtonImageId},
      {"the text area off the paper", [](auto &, auto &r) { r[kTextAreaId].left = 0; }, Rule::kOnPaper, kTextAreaId},
      {"the glyph area over the pin", [](auto &, auto &r) { r[kGlyphAreaId].left -= 3, r[kGlyphAreaId].right -= 3; },
       Rule::kGlyphAreaRightOfPin, kGlyphAreaId},
  };
  for (const Planted &p : kPlanted) {
    SCOPED_TRACE(p.what);
    // Fresh copies for each row, so that planted faults do not add up.
    std::map<uint16_t, Image> faultyImages = images;
    std::map<uint16_t, RECT> faultyRects = rects;
    p.plant(faultyImages, faultyRects);
    CheckReport faulty = CheckSkinArtwork(faultyImages, faultyRects);
    ASSERT_FALSE(faulty.violations.empty());
    // Only the first violation is compared, as one fault may break further rules too.
    EXPECT_EQ(std::make_pair(faulty.violations.shown[0].rule, faulty.violations.shown[0].id), std::make_pair(p.rule, p.id))
        << FindingText(faulty.violations.shown[0]);
  }
}

// Beyond the contract: what the drawings are made of.
TEST_F(SkinArtwork, GlyphPairHasFourColours) {
  SectionImage glyphs = Decoded(25002);
  ASSERT_TRUE(glyphs.ok);
  std::set<uint32_t> colours;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 26; ++x) {
      Pixel p = glyphs.At(x, y);
      // Packed as 0xRRGGBB; alpha is left out, so it cannot add to the count.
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
    // Some key colour must show around the icon, yet not fill all 256 pixels of its cell, which
    // would mean nothing is drawn there.
    EXPECT_GT(keys, 0) << "icon " << k;
    EXPECT_LT(keys, 16 * 16) << "icon " << k;
  }
}

}  // namespace
