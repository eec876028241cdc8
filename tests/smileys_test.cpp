// The emoticon library as the host reads it: exactly RT_BITMAP 8001 to
// 8121, each a 1,048-byte 18 x 18 24-bit picture on the key colour.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/skin_bitmap.h"

#ifdef _WIN32
#include "platform/pe_image.h"
#include "tools/skintool/file_io.h"
#include "tests/support/skin_library.h"
#else
#include "platform/platform_testing.h"
#endif

namespace {

// Both ends are inclusive, so the library holds 8121 - 8001 + 1 = 121 pictures.
const DWORD kFirstId = 8001, kLastId = 8121;
// Eighteen 3-byte pixels take 54 bytes, which rounds up to a multiple of four as 56. The record is
// therefore 40 + 18 * 56 = 1048 bytes.
const DWORD kRecordSize = 1048, kHeaderSize = 40, kRowBytes = 56, kSide = 18;
const WORD kUsEnglish = 1033;

// The static is filled on the first call, so later calls share one handle. A failed load stays
// null and is not retried.
HMODULE SmileysModule() {
#ifdef _WIN32
  static HMODULE module = LoadLibraryA("smileys.dll");
#else
  static HMODULE module = PlatformLoadModule(SMILEYS_RES_PATH);
#endif
  return module;
}

// The top byte is widened before its shift because a value of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Little32(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Little16(const BYTE *p) { return uint16_t(p[0] | p[1] << 8); }

// Returns a copy of the whole record, header included, or an empty vector when the id is missing
// in US English. Check the size before indexing the result.
std::vector<BYTE> Picture(DWORD id) {
  HMODULE module = SmileysModule();
  HRSRC r = FindResourceExA(module, RT_BITMAP, MAKEINTRESOURCEA(id), kUsEnglish);
  if (!r) return {};
  const BYTE *data = static_cast<const BYTE *>(LockResource(LoadResource(module, r)));
  return std::vector<BYTE>(data, data + SizeofResource(module, r));
}

// Pixel (x, y), y from the top, of a stored picture (rows bottom-up).
Pixel PixelOf(const std::vector<BYTE> &picture, int x, int y) {
  // Subtracting y from 17 undoes the bottom-up order: y = 0 starts at 40 + 17 * 56 = 992 and y =
  // 17 at 40. Both coordinates must lie in 0 to 17.
  const BYTE *p = &picture[kHeaderSize + (kSide - 1 - y) * kRowBytes + 3 * x];
  // The bytes are stored blue, green, red, so they are swapped here; alpha has no stored byte and
  // is set opaque.
  return {p[2], p[1], p[0], 255};
}

class Smileys : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the bodies can use the module
  // without a null check.
  void SetUp() override { ASSERT_NE(SmileysModule(), nullptr); }
};

// The enumeration callbacks receive the caller's vector through param. Integer types are recorded
// as decimal text, so RT_BITMAP arrives as "2" and a string-named type stays distinguishable.
BOOL CALLBACK CountType(HMODULE, LPSTR type, LONG_PTR param) {
  reinterpret_cast<std::vector<std::string> *>(param)->push_back(
      IS_INTRESOURCE(type) ? std::to_string(ULONG_PTR(type)) : std::string(type));
  // TRUE continues the enumeration; FALSE would end it after the first entry.
  return TRUE;
}
// A string name is recorded as 0, which matches no expected id and so fails the comparison.
BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  reinterpret_cast<std::vector<DWORD> *>(param)->push_back(
      IS_INTRESOURCE(name) ? DWORD(ULONG_PTR(name)) : 0);
  return TRUE;
}
BOOL CALLBACK CountLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<WORD> *>(param)->push_back(language);
  return TRUE;
}

TEST_F(Smileys, HoldsExactlyTheBitmaps8001To8121OnceEachInUsEnglish) {
  std::vector<std::string> types;
  EnumResourceTypesA(SmileysModule(), CountType, LONG_PTR(&types));
  EXPECT_EQ(types, std::vector<std::string>{"2"});
  std::vector<DWORD> names;
  EnumResourceNamesA(SmileysModule(), RT_BITMAP, CountName, LONG_PTR(&names));
  // With the count fixed, comparing by position below rules out gaps, duplicates and any order
  // other than ascending.
  ASSERT_EQ(names.size(), kLastId - kFirstId + 1);
  for (DWORD i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], kFirstId + i);
    std::vector<WORD> languages;
    EnumResourceLanguagesA(SmileysModule(), RT_BITMAP, MAKEINTRESOURCEA(names[i]),
                           CountLanguage, LONG_PTR(&languages));
    EXPECT_EQ(languages, std::vector<WORD>{kUsEnglish}) << names[i];
  }
  // The ids just outside the range must be absent. FindResourceA takes the name before the type,
  // the reverse of FindResourceExA in Picture.
  EXPECT_EQ(FindResourceA(SmileysModule(), MAKEINTRESOURCEA(8000), RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(SmileysModule(), MAKEINTRESOURCEA(8122), RT_BITMAP), nullptr);
}

// The offsets are those of BITMAPINFOHEADER, read bytewise from the record.
TEST_F(Smileys, HeadersFollowTheirVariantAndPaddingIsZero) {
  for (DWORD id = kFirstId; id <= kLastId; ++id) {
    SCOPED_TRACE(id);
    std::vector<BYTE> p = Picture(id);
    ASSERT_EQ(p.size(), kRecordSize);
    const BYTE *h = p.data();
    EXPECT_EQ(Little32(h), 40u);
    EXPECT_EQ(Little32(h + 4), 18u);
    EXPECT_EQ(Little32(h + 8), 18u) << "positive: bottom-up";
    EXPECT_EQ(Little16(h + 12), 1u);
    EXPECT_EQ(Little16(h + 14), 24u);
    EXPECT_EQ(Little32(h + 16), 0u);
    // Ids up to 8033 have an image size of 1008 (18 * 56) and resolution 0, 8034 to 8044 have 0
    // and 3780, and later ids have 1008 and 3780. A zero size is valid for uncompressed bitmaps.
    bool secondVariant = id >= 8034 && id <= 8044;
    EXPECT_EQ(Little32(h + 20), secondVariant ? 0u : 1008u);
    uint32_t resolution = id <= 8033 ? 0 : 3780;
    EXPECT_EQ(Little32(h + 24), resolution);
    EXPECT_EQ(Little32(h + 28), resolution);
    EXPECT_EQ(Little32(h + 32), 0u);
    EXPECT_EQ(Little32(h + 36), 0u);
    for (DWORD row = 0; row < kSide; ++row) {
      EXPECT_EQ(p[kHeaderSize + row * kRowBytes + 54], 0);
      EXPECT_EQ(p[kHeaderSize + row * kRowBytes + 55], 0);
    }
  }
}

TEST_F(Smileys, PicturesAreDistinctOnTheKeyColourWithNothingNearIt) {
  std::set<std::vector<BYTE>> seen;
  for (DWORD id = kFirstId; id <= kLastId; ++id) {
    SCOPED_TRACE(id);
    std::vector<BYTE> p = Picture(id);
    ASSERT_EQ(p.size(), kRecordSize);
    // The header is left out of the comparison, so equal pixels under two different header
    // variants still count as a duplicate.
    EXPECT_TRUE(seen.insert(std::vector<BYTE>(p.begin() + kHeaderSize, p.end())).second)
        << "same picture as an earlier id";
    int keys = 0;
    for (int y = 0; y < int(kSide); ++y)
      for (int x = 0; x < int(kSide); ++x) {
        Pixel c = PixelOf(p, x, y);
        keys += c.IsKey();
        // This runs on key pixels too, so NearKey has to be false for the exact key colour as well
        // as for clearly different ones.
        EXPECT_FALSE(c.NearKey()) << x << "," << y;
      }
    EXPECT_GE(keys, 20);
    // These pictures reach into corners: 8042 covers both right ones, 8090 and 8112 both lower
    // ones. The bottom-right corner belongs to both groups, hence the combined condition below.
    bool rightCovered = id == 8042, lowerCovered = id == 8090 || id == 8112;
    EXPECT_TRUE(PixelOf(p, 0, 0).IsKey());
    EXPECT_EQ(PixelOf(p, 17, 0).IsKey(), !rightCovered);
    EXPECT_EQ(PixelOf(p, 0, 17).IsKey(), !lowerCovered);
    EXPECT_EQ(PixelOf(p, 17, 17).IsKey(), !rightCovered && !lowerCovered);
  }
}

#ifdef _WIN32
TEST_F(Smileys, HostLoadsEveryPictureWithLoadImageAndLoadBitmap) {
  HMODULE module = SmileysModule();
  for (DWORD id = kFirstId; id <= kLastId; ++id) {
    SCOPED_TRACE(id);
    HBITMAP section = static_cast<HBITMAP>(
        LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(section, nullptr);
    DIBSECTION ds;
    // GetObject fills a whole DIBSECTION only for a DIB section; a device bitmap would return the
    // smaller BITMAP size.
    ASSERT_EQ(GetObject(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 18);
    EXPECT_EQ(ds.dsBm.bmHeight, 18);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    // The loaded pixels are the stored ones, padding never shown.
    std::vector<BYTE> stored = Picture(id);
    const BYTE *bits = static_cast<const BYTE *>(ds.dsBm.bmBits);
    // Section and record are both bottom-up, so rows compare in the same order, 54 pixel bytes
    // each.
    for (DWORD row = 0; row < kSide; ++row)
      EXPECT_EQ(memcmp(bits + row * ds.dsBm.bmWidthBytes, &stored[kHeaderSize + row * kRowBytes], 54), 0);
    DeleteObject(section);

    HBITMAP device = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    ASSERT_NE(device, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObject(device, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 18);
    EXPECT_EQ(bm.bmHeight, 18);
    // The top-left pixel reads back as the key colour from the device bitmap.
    BITMAPINFO info = {};
    // The negative height requests top-down rows, which puts the top-left pixel at rgba[0]. At 32
    // bits a row needs no padding, so 18 * 18 * 4 bytes suffice.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 18, -18, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> rgba(18 * 18 * 4);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, device, 0, 18, rgba.data(), &info, DIB_RGB_COLORS), 18);
    ReleaseDC(nullptr, dc);
    // GetDIBits writes blue, green, red: the key colour is full blue and red with no green.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 255);
    DeleteObject(device);
  }
  EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(8000)), nullptr);
  EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(8122)), nullptr);
}

// If the shared handle is already open, these loads only raise and lower its reference count.
TEST(SmileysLibrary, LoadsAndUnloadsAndExportsNothing) {
  for (int i = 0; i < 3; ++i) {
    HMODULE module = LoadLibraryA("smileys.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(BesideTestProgram("smileys.dll"), bytes));
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  ASSERT_TRUE(image.valid);
  EXPECT_TRUE(image.isDll);
  EXPECT_TRUE(image.exports.empty());
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(image.importedDlls.empty()) << image.importedDlls.front();
  EXPECT_EQ(image.resources.size(), kLastId - kFirstId + 1);
}
#endif

}  // namespace
