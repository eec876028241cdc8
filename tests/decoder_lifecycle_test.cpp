// The decoder record's states through attach, decode and release.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/attach.h"
#include "tests/support/skin_library.h"

namespace {

// The image data is one row: filter type 0, then a single grey sample.
Bytes TinyPng() { return MakePng(1, 1, 8, 0, 0, {0, 0x80}); }

// Looks at the raw bytes, so padding and fields no test names count as well.
bool AllZero(const PngDecoder &d) {
  const BYTE *p = reinterpret_cast<const BYTE *>(&d);
  for (size_t i = 0; i < sizeof d; ++i)
    if (p[i]) return false;
  return true;
}

TEST(DecoderLifecycle, InitAndReleaseLeaveAnAllZeroEmptyRecord) {
  PngDecoder d;
  // Fills the record with junk first, so a field that PngInit leaves alone shows up as nonzero.
  memset(&d, 0xCC, sizeof d);
  EXPECT_EQ(PngInit(&d), 1u);
  EXPECT_TRUE(AllZero(d));
  EXPECT_EQ(d.state, PNG_STATE_EMPTY);
  EXPECT_EQ(d.error, PNG_OK);
  // Release of an empty record frees nothing and is harmless twice.
  EXPECT_EQ(PngRelease(&d), 1u);
  EXPECT_EQ(PngRelease(&d), 1u);
  EXPECT_TRUE(AllZero(d));
}

TEST(DecoderLifecycle, AttachOnAParsedRecordIsBusyAndKeepsTheFirstSource) {
  // The second image has two rows of a filter byte and two samples, 6 bytes in all. Its width of 2
  // against 1 tells which source the record holds.
  Bytes first = TinyPng(), second = MakePng(2, 2, 8, 0, 0, Bytes(6, 0));
  PngDecoder d;
  PngInit(&d);
  ASSERT_EQ(AttachPngBytes(&d, first), 1u);
  const BYTE *source = d.source;
  EXPECT_EQ(AttachPngBytes(&d, second), 0u);
  // The refusal is noted in the error alone; state, source and size still describe the first
  // image, so an error does not mean an empty record.
  EXPECT_EQ(d.error, PNG_ERR_BUSY);
  EXPECT_EQ(d.state, PNG_STATE_PARSED);
  EXPECT_EQ(d.source, source);
  EXPECT_EQ(d.width, 1u);
  // A release frees nothing of a PARSED record; it can be attached again.
  EXPECT_EQ(PngRelease(&d), 1u);
  EXPECT_EQ(AttachPngBytes(&d, second), 1u);
  EXPECT_EQ(d.width, 2u);
  PngRelease(&d);
}

TEST(DecoderLifecycle, FailedAttachLeavesEmptyAndTheNextAttachIsTaken) {
  PngDecoder d;
  PngInit(&d);
  Bytes broken = TinyPng();
  // Spoils the first byte of the PNG signature.
  broken[0] = 0;
  EXPECT_EQ(AttachPngBytes(&d, broken), 0u);
  EXPECT_EQ(d.error, PNG_ERR_BADFILE);
  EXPECT_EQ(d.state, PNG_STATE_EMPTY);
  Bytes good = TinyPng();
  EXPECT_EQ(AttachPngBytes(&d, good), 1u);
  // Neither PngInit nor PngRelease ran since the failure, so the successful attach itself has to
  // clear the old error.
  EXPECT_EQ(d.error, PNG_OK);
  PngRelease(&d);
}

TEST(DecoderLifecycle, ResourcesThatAreMissingEmptyOrShort) {
  HMODULE fixtures = FixtureModule();
  // Win32 resource lookups take a null module for the running executable, so going on without the
  // fixtures would search the wrong file.
  ASSERT_NE(fixtures, nullptr);
  struct {
    DWORD id;
    DWORD error;
  } cases[] = {{1, PNG_ERR_LOADRESOURCE},   // 0 bytes
               {2, PNG_ERR_BADFILE},        // 15 bytes
               {3, PNG_ERR_NORESOURCE},
               {100, PNG_ERR_NORESOURCE}};  // exists, but not as RCDATA
  for (auto &c : cases) {
    PngDecoder d;
    PngInit(&d);
    EXPECT_EQ(PngAttachResource(&d, fixtures, MAKEINTRESOURCEA(c.id)), 0u) << c.id;
    EXPECT_EQ(d.error, c.error) << c.id;
    EXPECT_EQ(d.state, PNG_STATE_EMPTY) << c.id;
    EXPECT_EQ(d.sourceKind, PNG_SRC_NONE) << c.id;
    // The failed record takes a further attach without a release.
    PngAttachResource(&d, fixtures, MAKEINTRESOURCEA(3));
    // PNG_ERR_BUSY here would mean that the failed attach had left the record occupied.
    EXPECT_EQ(d.error, PNG_ERR_NORESOURCE);
  }
}

TEST(DecoderLifecycle, ErrorCodesHaveTheirNames) {
  EXPECT_STREQ(PngErrorName(PNG_ERR_BADFILE), "PNG_ERR_BADFILE");
  EXPECT_STREQ(PngErrorName(PNG_ERR_LOADRESOURCE), "PNG_ERR_LOADRESOURCE");
  EXPECT_STREQ(PngErrorName(PNG_OK), "PNG_OK");
  // A code without a name still yields a string, so callers can print the result unchecked.
  EXPECT_STREQ(PngErrorName(0x2004), "unknown");
}

}  // namespace
