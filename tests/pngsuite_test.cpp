// The PngSuite test images, read from the suite's directory when it is
// there: every valid file must give the bitmaps that libpng's samples make
// (ancillary chunks such as tRNS, gAMA or sBIT are skipped by the decoder,
// so only the raw samples count), and every damaged file (x*.png) the
// outcome that its damage calls for. Under CI (CI=true) a missing suite
// fails the run instead of skipping it.
#if BREVANE_HAVE_LIBPNG

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png/png_decoder.h"
#include "tests/support/attach.h"
#include "tests/support/png_oracle.h"

namespace {

namespace fs = std::filesystem;

fs::path SuiteDirectory() { return fs::path(BREVANE_PNGSUITE_DIR); }

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(SuiteDirectory(), error))
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool MissingSuiteFails() {
  const char *ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

std::string MissingSuiteMessage() { return "no PngSuite files in " + SuiteDirectory().string(); }

Bytes ReadSuiteFile(const std::string &name) {
  std::ifstream in(SuiteDirectory() / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes `png` and checks it in every way against libpng's reading of it.
void ExpectMatchesLibpng(const Bytes &png) {
  pngtest::OracleImage reference;
  std::string message;
  ASSERT_TRUE(pngtest::ReadWithLibpng(png, &reference, &message)) << message;
  PngDecoder decoder{};
  ASSERT_EQ(AttachAndDecode(&decoder, png), 1u) << PngErrorName(decoder.error);
  EXPECT_TRUE(pngtest::SectionMatches(&decoder, reference, 0xFFFFFFFFu));
  EXPECT_TRUE(pngtest::DeviceBitmapMatches(&decoder, reference, 0xFFFFFFFFu));
  for (uint32_t code : pngtest::FormatsOfPair(reference.colorType, reference.bitDepth)) {
    if (pngtest::IsNativeFormat(code)) {
      EXPECT_TRUE(pngtest::SectionMatches(&decoder, reference, code));
    }
    EXPECT_TRUE(pngtest::ReconstructMatches(&decoder, reference, code));
  }
  PngRelease(&decoder);
}

TEST(PngSuite, EveryValidFileMatchesLibpng) {
  const std::vector<std::string> files = SuiteFiles();
  if (files.empty()) {
    if (MissingSuiteFails()) FAIL() << MissingSuiteMessage();
    GTEST_SKIP() << MissingSuiteMessage();
  }
  bool any = false;
  for (const std::string &name : files) {
    if (name[0] == 'x') continue;
    SCOPED_TRACE(name);
    any = true;
    ExpectMatchesLibpng(ReadSuiteFile(name));
  }
  EXPECT_TRUE(any) << "the suite holds damaged files only";
}

struct DamagedFile {
  const char *name;
  DWORD attachError;  // PNG_OK: the file attaches
  DWORD decodeError;  // PNG_OK: it decodes, and then as libpng reads it
};

// Each outcome follows from the file's own bytes.
const DamagedFile kDamaged[] = {
    // Colour type 1 is no colour type: not an admitted pair.
    {"xc1n0g08.png", PNG_ERR_UNSUPPORTED, 0},
    // Colour type 9 is no colour type: not an admitted pair.
    {"xc9n2c08.png", PNG_ERR_UNSUPPORTED, 0},
    // Signature bytes 89 50 4E 47 0D 0D 1A 0D: the line ends are mangled.
    {"xcrn0g04.png", PNG_ERR_BADFILE, 0},
    // The IDAT CRC is wrong, its data intact; CRCs are never verified.
    {"xcsn0g01.png", PNG_OK, PNG_OK},
    // Bit depth 0 with colour type 2: not an admitted pair.
    {"xd0n2c08.png", PNG_ERR_UNSUPPORTED, 0},
    // Bit depth 3 with colour type 2: not an admitted pair.
    {"xd3n2c08.png", PNG_ERR_UNSUPPORTED, 0},
    // Bit depth 99 with colour type 2: not an admitted pair.
    {"xd9n2c08.png", PNG_ERR_UNSUPPORTED, 0},
    // IHDR, gAMA, IEND and no IDAT: the parse passes, the decode has no data.
    {"xdtn0g01.png", PNG_OK, PNG_ERR_BADFILE},
    // The IHDR CRC is wrong, its fields intact; CRCs are never verified.
    {"xhdn0g08.png", PNG_OK, PNG_OK},
    // Signature bytes 89 50 4E 47 0A 0A 1A 0A: CR turned into LF.
    {"xlfn0g04.png", PNG_ERR_BADFILE, 0},
    // Signature's first byte 09 instead of 89.
    {"xs1n0g01.png", PNG_ERR_BADFILE, 0},
    // Signature "PQNG": byte 1 is 51.
    {"xs2n0g01.png", PNG_ERR_BADFILE, 0},
    // Signature "PNg": byte 3 is 67.
    {"xs4n0g01.png", PNG_ERR_BADFILE, 0},
    // Signature byte 6 is 20 instead of 1A.
    {"xs7n0g01.png", PNG_ERR_BADFILE, 0},
};

TEST(PngSuite, DamagedFilesGiveTheOutcomeOfTheirDamage) {
  const std::vector<std::string> files = SuiteFiles();
  if (files.empty()) {
    if (MissingSuiteFails()) FAIL() << MissingSuiteMessage();
    GTEST_SKIP() << MissingSuiteMessage();
  }
  for (const std::string &name : files) {
    if (name[0] != 'x') continue;
    SCOPED_TRACE(name);
    const DamagedFile *expected = nullptr;
    for (const DamagedFile &row : kDamaged)
      if (name == row.name) expected = &row;
    if (!expected) {
      ADD_FAILURE() << "a damaged file without an expected outcome";
      continue;
    }
    const Bytes png = ReadSuiteFile(name);
    PngDecoder decoder{};
    PngInit(&decoder);
    const DWORD attached = AttachPngBytes(&decoder, png);
    EXPECT_EQ(PngErrorName(decoder.error), std::string(PngErrorName(expected->attachError)));
    EXPECT_EQ(attached != 0, expected->attachError == PNG_OK);
    if (attached && expected->attachError == PNG_OK) {
      EXPECT_EQ(decoder.state, DWORD(PNG_STATE_PARSED));
      const DWORD decoded = PngDecode(&decoder);
      EXPECT_EQ(PngErrorName(decoder.error), std::string(PngErrorName(expected->decodeError)));
      EXPECT_EQ(decoded != 0, expected->decodeError == PNG_OK);
      if (!decoded) {
        EXPECT_EQ(decoder.raw, nullptr);
      }
      PngRelease(&decoder);
      if (decoded && expected->decodeError == PNG_OK) ExpectMatchesLibpng(png);
    } else {
      EXPECT_EQ(decoder.state, DWORD(PNG_STATE_EMPTY));
      PngRelease(&decoder);
    }
  }
}

}  // namespace

#endif  // BREVANE_HAVE_LIBPNG
