// Every input under fuzz/regressions (each one made the fuzzer fail once)
// goes through the fuzzer's own sequence: attach, decode, bitmaps in both
// modes and in the format the input picks, the export, release. Nothing may
// leak and every outcome must be a documented one. The libraries under
// fuzz/pe-regressions go through the PE target's checks.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/decode_sequence.h"
#include "fuzz/library_oracle.h"
#include "png/png_decoder.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"
#include "tests/support/temp_path.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"

namespace {

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *entry = readdir(d))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The limits the fuzzer once ran with: large images decode and get their
// bitmaps here, which the fuzzer's smaller limits now refuse for speed.
const DecodeSequenceLimits kLargeLimits = {8u << 20, 1u << 20};

TEST(FuzzRegressions, EveryCommittedInputRunsCleanly) {
  const std::string dir = FUZZ_REGRESSIONS_DIR;
  for (const std::string &name : FilesIn(dir)) {
    std::vector<uint8_t> input;
    EXPECT_TRUE(ReadWholeFile(dir + "/" + name, input)) << name;
    for (const DecodeSequenceLimits &limits : {DecodeSequenceLimits{}, kLargeLimits}) {
      DecodeSequenceResult r = RunDecodeSequence(input.data(), input.size(), limits);
      EXPECT_EQ(r.problem, "") << name << " with a heap limit of " << limits.allocationLimit;
    }
  }
}

// Tiny files that declare large images: a final fixed-code block that ends
// at once leaves the whole raw buffer to be cleared, then every row is
// reconstructed. The fuzzer's limits refuse them; the larger ones decode
// them, with device bitmaps up to a million pixels and the default section
// alone above that.
TEST(FuzzRegressions, TinyFilesDeclaringLargeImagesRunCleanlyAtEitherLimit) {
  const struct {
    uint32_t width, height;
    uint8_t bitDepth, colorType, interlace;
    unsigned bitmapsAtLargeLimits;
  } kCases[] = {
      // The last byte, of the IEND CRC, picks a format no image has: three of
      // the five bitmaps, the two in that format refused.
      {1024, 1024, 8, 0, 0, 3},  // 1 MB of raw data, exactly a million pixels
      {4096, 2048, 1, 0, 1, 1},  // 1 MB at one bit per pixel, Adam7
  };
  for (const auto &c : kCases) {
    DeflateWriter stream;
    stream.Header().Fixed(true).End().Adler();
    PngBuilder png;
    png.Signature().Ihdr(c.width, c.height, c.bitDepth, c.colorType, c.interlace)
        .Idat(stream.Finish()).Iend();
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);

    DecodeSequenceResult fuzzing = RunDecodeSequence(png.bytes.data(), png.bytes.size());
    EXPECT_EQ(fuzzing.problem, "") << name;
    EXPECT_FALSE(fuzzing.decoded) << name;
    EXPECT_EQ(fuzzing.decodeError, DWORD(PNG_ERR_NOMEM)) << name;

    DecodeSequenceResult large = RunDecodeSequence(png.bytes.data(), png.bytes.size(), kLargeLimits);
    EXPECT_EQ(large.problem, "") << name;
    EXPECT_TRUE(large.decoded) << name;
    EXPECT_EQ(large.bitmapsMade, c.bitmapsAtLargeLimits) << name;
  }
}

// The sequence itself must reach the bitmaps: a skin image makes all five,
// and the same bytes cut short make none, with nothing left behind either way.
TEST(FuzzRegressions, SequenceDecodesASkinImageAndRefusesItsTruncation) {
  std::vector<uint8_t> icons;
  ReadWholeFile(std::string(BREVANE_SOURCE_DIR) + "/skin/icons.png", icons);
  ASSERT_GT(icons.size(), 100u);
  // One trailing byte is ignored by the parser and picks the second table
  // row of 8-bit RGB and alpha: 0x15 >> 6 is 0, 0x15 modulo 2 is 1.
  icons.push_back(0x15);
  DecodeSequenceResult whole = RunDecodeSequence(icons.data(), icons.size());
  EXPECT_EQ(whole.problem, "");
  EXPECT_TRUE(whole.decoded);
  EXPECT_EQ(whole.format, 0x0608010Du);
  EXPECT_EQ(whole.bitmapsMade, 5u);

  DecodeSequenceResult cut = RunDecodeSequence(icons.data(), 40);
  EXPECT_EQ(cut.problem, "");
  EXPECT_FALSE(cut.decoded);
  EXPECT_EQ(cut.bitmapsMade, 0u);
}

// Every library under fuzz/pe-regressions goes through what the PE target
// checks: the writer's oracle, and info, check and unpack, each of which
// must answer with 0, 1 or 2.
int RunSilently(int (*command)(int, char **), std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = command(int(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return status;
}

TEST(PeRegressions, EveryCommittedLibraryRunsCleanly) {
  const std::string dir = FUZZ_PE_REGRESSIONS_DIR;
  std::vector<std::string> names = FilesIn(dir);
  EXPECT_FALSE(names.empty()) << dir;
  std::string unpacked = TestTempPrefix() + "pe_regressions_unpacked";
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    std::string path = dir + "/" + name;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(WriterProblem(bytes), "");
    for (auto command : {RunInfo, RunCheck}) EXPECT_LE(unsigned(RunSilently(command, {path})), 2u);
    // A skin's five files or an emoticon library's 121 pictures: whatever
    // unpack made goes, so that the next library unpacks into a new folder.
    if (RunSilently(RunUnpack, {path, unpacked}) == 0) {
      for (const std::string &file : FilesIn(unpacked)) remove(JoinPath(unpacked, file).c_str());
      EXPECT_EQ(rmdir(unpacked.c_str()), 0) << unpacked;
    }
  }
}

}  // namespace

#endif  // !_WIN32
