// Every input under fuzz/regressions (each one made the fuzzer fail once)
// goes through the fuzzer's own sequence: attach, decode, bitmaps in both
// modes and in the format the input picks, the export, release. Nothing may
// leak and every outcome must be a documented one.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/decode_sequence.h"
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

TEST(FuzzRegressions, EveryCommittedInputRunsCleanly) {
  const std::string dir = FUZZ_REGRESSIONS_DIR;
  for (const std::string &name : FilesIn(dir)) {
    std::vector<uint8_t> input;
    EXPECT_TRUE(ReadWholeFile(dir + "/" + name, input)) << name;
    DecodeSequenceResult r = RunDecodeSequence(input.data(), input.size());
    EXPECT_EQ(r.problem, "") << name;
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

}  // namespace

#endif  // !_WIN32
