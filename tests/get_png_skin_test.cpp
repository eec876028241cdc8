// GetPNGSkin as the host calls it: the four artwork images as ready DIB
// sections, everything else null.
#include <gtest/gtest.h>

#include "tests/support/skin_bitmap.h"
#include "tests/support/skin_library.h"

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

namespace {

// The expected size and color depth of one image. The row stride is left out because the first
// test derives it from width and bitCount.
struct Artwork {
  DWORD id;
  int width, height, bitCount;
};

// Of the four, only 25002 has rows that need padding: 26 pixels at 24 bits take 78 bytes, while
// the others (600, 448 and 576 bytes) are already multiples of 4.
const Artwork kArtwork[] = {
    {25000, 200, 200, 24}, {25001, 112, 16, 32}, {25002, 26, 12, 24}, {25017, 144, 12, 32}};

class GetPNGSkinTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test calls through a null
  // export pointer.
  void SetUp() override {
    ASSERT_NE(lib.module, nullptr);
    ASSERT_NE(lib.GetPNGSkin, nullptr);
  }
  const SkinLibrary &lib = TheSkinLibrary();
};

TEST_F(GetPNGSkinTest, ArtworkComesAsTopDownSectionsOfFullSize) {
  for (const Artwork &a : kArtwork) {
    SCOPED_TRACE(a.id);
    HBITMAP bitmap = lib.GetPNGSkin(nullptr, a.id);
    SectionImage image = ReadSection(bitmap);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, a.width);
    EXPECT_EQ(image.height, a.height);
    EXPECT_EQ(image.bitCount, a.bitCount);
    // DIB rows are padded to a multiple of 4 bytes. For 25002, 26 * 24 / 8 is 78, and (78 + 3) / 4
    // * 4 gives 80.
    EXPECT_EQ(image.stride, (a.width * a.bitCount / 8 + 3) / 4 * 4);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(GetPNGSkinTest, OnlyTheLow16BitsOfTheIdCount) {
  for (const Artwork &a : kArtwork) {
    HBITMAP plain = lib.GetPNGSkin(nullptr, a.id);
    // 25000 + 0x10000 is 90536, whose low 16 bits are 25000 again.
    HBITMAP high = lib.GetPNGSkin(nullptr, a.id + 0x10000u);
    ASSERT_NE(high, nullptr) << a.id;
    // Both bitmaps are still alive here, so differing handles mean two separate objects; deleting
    // one first could let its handle value be reused.
    EXPECT_NE(plain, high);
    EXPECT_EQ(ReadSection(plain).bits, ReadSection(high).bits) << a.id;
    DeleteObject(plain);
    DeleteObject(high);
  }
}

TEST_F(GetPNGSkinTest, IdsWithoutAPngResourceGiveNull) {
  // Layout records, settings records, free ids, ids naming nothing.
  for (DWORD id : {25010u, 25011u, 25016u, 25020u, 25021u, 25022u, 25003u, 0u, 1u, 65535u})
    EXPECT_EQ(lib.GetPNGSkin(nullptr, id), nullptr) << id;
}

TEST_F(GetPNGSkinTest, TwoCallsGiveDistinctBitmapsWithEqualContents) {
  HBITMAP first = lib.GetPNGSkin(nullptr, 25000);
  HBITMAP second = lib.GetPNGSkin(nullptr, 25000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadSection(first).bits, ReadSection(second).bits);
  // Each belongs to the caller on its own.
  EXPECT_TRUE(DeleteObject(first));
  // Read only after the first bitmap is gone, so pixels or a handle shared between the two would
  // show up here.
  EXPECT_EQ(ReadSection(second).width, 200);
  EXPECT_TRUE(DeleteObject(second));
}

#ifdef _WIN32
TEST_F(GetPNGSkinTest, WindowDeviceContextServesAsWellAsTheScreens) {
  HWND desktop = GetDesktopWindow();
  HBITMAP withWindow = lib.GetPNGSkin(desktop, 25001);
  HBITMAP withScreen = lib.GetPNGSkin(nullptr, 25001);
  ASSERT_NE(withWindow, nullptr);
  EXPECT_EQ(ReadSection(withWindow).bits, ReadSection(withScreen).bits);
  DeleteObject(withWindow);
  DeleteObject(withScreen);
}

#if defined(__GNUC__) && defined(__i386__)
// Every export is stdcall: a caller through WINAPI pointers finds its stack
// where it left it, call after call.
TEST_F(GetPNGSkinTest, ExportsKeepTheCallersStack) {
  RECT r;
  // A stdcall callee pops its own arguments. If these two did not, each round would leave 12 bytes
  // behind, 8 for GetRectangle and 4 for GetMarksCount, and the two readings would differ.
  uintptr_t before, after;
  asm volatile("movl %%esp, %0" : "=r"(before));
  for (int i = 0; i < 1000; ++i) {
    lib.GetRectangle(25010, &r);
    lib.GetMarksCount(25010);
  }
  DeleteObject(lib.GetPNGSkin(nullptr, 25002));
  asm volatile("movl %%esp, %0" : "=r"(after));
  EXPECT_EQ(before, after);
}
#endif
#else
TEST_F(GetPNGSkinTest, NothingOutstandingAfterSuccessOrFailure) {
  // The counts are taken as a baseline and compared by difference, so whatever was already held
  // before the test does not matter.
  unsigned blocks = PlatformOutstandingBlocks(), dcs = PlatformOutstandingDCs(),
           objects = PlatformOutstandingObjects();
  HBITMAP bitmap = lib.GetPNGSkin(nullptr, 25000);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(PlatformOutstandingObjects(), objects + 1);
  DeleteObject(bitmap);
  // 25010 has no PNG, so this takes the failing path; the checks below then cover both calls
  // together.
  EXPECT_EQ(lib.GetPNGSkin(nullptr, 25010), nullptr);
  EXPECT_EQ(PlatformOutstandingBlocks(), blocks);
  EXPECT_EQ(PlatformOutstandingDCs(), dcs);
  EXPECT_EQ(PlatformOutstandingObjects(), objects);
}
#endif

}  // namespace
