// GetRectangle and GetMarksCount as the host calls them.
#include <gtest/gtest.h>

#include "skin/exports.h"
#include "tests/support/skin_library.h"

namespace {

// Four distinct negatives that match no row of kRectangles, so a RECT still equal to this was not
// written.
const RECT kUntouched = {-111, -222, -333, -444};

// RECT is a plain C struct without operator==, so the four fields are compared by hand.
bool SameRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class SkinExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls through a null
    // function pointer.
    ASSERT_NE(lib.module, nullptr) << "skin library not loaded";
    ASSERT_NE(lib.GetRectangle, nullptr);
    ASSERT_NE(lib.GetMarksCount, nullptr);
  }
  // Starts from kUntouched so a caller can tell "nothing stored" from a stored rectangle. It also
  // checks that the export hands back the pointer it was given, which therefore holds for ids
  // without a rectangle too.
  RECT Rectangle(DWORD id) {
    RECT r = kUntouched;
    EXPECT_EQ(lib.GetRectangle(id, &r), &r);
    return r;
  }
  const SkinLibrary &lib = TheSkinLibrary();
};

struct RectangleCase {
  DWORD id;
  RECT expected;
};

const RectangleCase kRectangles[] = {
    {25010, {12, 49, 190, 170}},  {25011, {123, -2, 156, 43}}, {25012, {8, 19, 23, 37}},
    {25013, {24, 19, 39, 37}},    {25014, {40, 19, 55, 37}},   {25015, {56, 19, 71, 37}},
    {25018, {50, 184, 196, 198}}, {25019, {158, 15, 184, 27}}, {25022, {7, 0, 0, 0}},
    {25023, {72, 19, 87, 37}},    {25024, {88, 19, 103, 37}},  {25025, {104, 19, 119, 37}},
};

TEST_F(SkinExports, EveryRectangleReadsBackAsStored) {
  for (const RectangleCase &c : kRectangles) {
    EXPECT_TRUE(SameRect(Rectangle(c.id), c.expected)) << c.id;
    // Only the low 16 bits of the id name the resource.
    EXPECT_TRUE(SameRect(Rectangle(c.id + 0x10000u), c.expected)) << c.id;
    // Sets the whole high word, where the check above adds just bit 16: 25010 is 0x61B2 and
    // becomes 0xFFFF61B2.
    EXPECT_TRUE(SameRect(Rectangle(c.id | 0xFFFF0000u), c.expected)) << c.id;
  }
}

TEST_F(SkinExports, RowOfCellsHasPitchOfOneIcon) {
  // Left to right on the skin, not a run of ids: the row continues from 25015 at 25023.
  const DWORD cells[7] = {25012, 25013, 25014, 25015, 25023, 25024, 25025};
  for (int k = 0; k < 7; ++k) {
    RECT r = Rectangle(cells[k]);
    // The pitch of 16 is a 15 pixel cell plus a gap of 1. For k = 4 (25023) left is 8 + 64 = 72.
    EXPECT_EQ(r.left, 8 + 16 * k);
    EXPECT_EQ(r.right - r.left, 15);
    EXPECT_EQ(r.bottom - r.top, 18);
  }
  EXPECT_EQ(Rectangle(25022).left, 7);
}

// Rectangle() also expects the caller's pointer back, so a miss shows only in the unchanged
// contents, not in the return value.
TEST_F(SkinExports, IdWithoutRectangleLeavesItUntouched) {
  // RCDATA, SKN_MASK, SKN_INFO, a free id, an id naming nothing at all.
  for (DWORD id : {25000u, 25016u, 25020u, 25005u, 0u, 1u, 65535u, 25010u + 1000u})
    EXPECT_TRUE(SameRect(Rectangle(id), kUntouched)) << id;
}

TEST_F(SkinExports, NullRectangleWritesNothingAndReturnsNull) {
  // An id that has a rectangle, then one that has none: the null pointer decides the result in
  // both cases.
  EXPECT_EQ(lib.GetRectangle(25010, nullptr), nullptr);
  EXPECT_EQ(lib.GetRectangle(1, nullptr), nullptr);
}

TEST_F(SkinExports, MarksCountIsZeroForEveryId) {
  for (DWORD id = 24990; id <= 25030; ++id) EXPECT_EQ(lib.GetMarksCount(id), 0u) << id;
  EXPECT_EQ(lib.GetMarksCount(0), 0u);
  EXPECT_EQ(lib.GetMarksCount(0xFFFFFFFFu), 0u);
}

// Over the fixture resources, with the library's code linked in.
class RecordExportsOverFixtures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(FixtureModule(), nullptr); }
  // Built with the fixture object, before SetUp runs, and destroyed after the test body, so it
  // covers each test whole.
  ScopedModuleInstance scope{FixtureModule()};
};

TEST_F(RecordExportsOverFixtures, ShortRectangleRecordReadsAsMissing) {
  RECT r = kUntouched;
  // A RECT takes 16 bytes, so one byte less counts as no record. r still holds kUntouched for the
  // next call, which proves that the values checked there come from record 101.
  EXPECT_EQ(GetRectangle(100, &r), &r);  // 15 bytes
  EXPECT_TRUE(SameRect(r, kUntouched));
  EXPECT_EQ(GetRectangle(101, &r), &r);  // 16 bytes
  EXPECT_TRUE(SameRect(r, (RECT{10, 20, 30, 40})));
}

TEST_F(RecordExportsOverFixtures, CountRecordIsReadWhenLongEnough) {
  EXPECT_EQ(GetMarksCount(200), 0u);  // 2 bytes: too short to hold a count
  EXPECT_EQ(GetMarksCount(201), 42u);
  EXPECT_EQ(GetMarksCount(201 + 0x10000u), 42u);
  EXPECT_EQ(GetMarksCount(202), 0u);
}

TEST(SkinEntryPoint, AcceptsEveryReasonAndKeepsTheAttachHandle) {
  // Starts from a null instance, so the check after the loop can show that none of those reasons
  // stored the handle.
  ScopedModuleInstance scope(nullptr);
  HINSTANCE fake = FixtureModule();
  // 77 is no reason Windows defines; it must be accepted like the others.
  for (DWORD reason : {DWORD(DLL_THREAD_ATTACH), DWORD(DLL_THREAD_DETACH), DWORD(DLL_PROCESS_DETACH), DWORD(77)})
    EXPECT_EQ(DllMain(fake, reason, nullptr), TRUE);
  EXPECT_EQ(ModuleInstance, nullptr);
  EXPECT_EQ(DllMain(fake, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(ModuleInstance, fake);
  EXPECT_EQ(DllMain(fake, DLL_PROCESS_DETACH, nullptr), TRUE);
  // Detaching leaves the stored handle in place instead of clearing it.
  EXPECT_EQ(ModuleInstance, fake);
}

}  // namespace
