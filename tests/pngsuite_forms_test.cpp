// Every PngSuite file decodes to the same bytes through the vector loops
// the build has and through the scalar ones, in every output format of its
// pair. Built into the wasm build's pixel tables, where the SIMD128 loops
// live and libpng does not: natively the PngSuite tests hold every decode
// against libpng, and the differential corpus the vector loops against the
// scalar ones.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png/cpu_features.h"
#include "png/formats.h"
#include "png/png_decoder.h"
#include "tests/support/attach.h"

namespace {

// The suite's valid files (the damaged ones start with x), sorted; read
// with dirent, as wasm's libc++ has no std::filesystem.
std::vector<std::string> ValidSuiteFiles() {
  std::vector<std::string> names;
  if (DIR *folder = opendir(BREVANE_PNGSUITE_DIR)) {
    while (const dirent *entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name[0] != 'x')
        names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The image in every format of its pair, one destination after another.
Bytes AllFormats(PngDecoder *decoder) {
  Bytes all;
  for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
    const DWORD code = kPngOutputFormatCodes[row];
    if (PngFormatColorType(code) != decoder->colorType || PngFormatBitDepth(code) != decoder->bitDepth)
      continue;
    const size_t stride = ((size_t(decoder->width) * kPngOutputBitsPerPixel[row] + 7) / 8 + 3) & ~size_t(3);
    Bytes destination(stride * decoder->height, 0xA5);
    EXPECT_EQ(PngReconstruct(decoder, destination.data(), code), 1u) << std::hex << code;
    all.insert(all.end(), destination.begin(), destination.end());
  }
  return all;
}

TEST(PngSuiteForms, VectorAndScalarLoopsGiveTheSameBytes) {
  const std::vector<std::string> files = ValidSuiteFiles();
  if (files.empty()) {
    const char *ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "no PngSuite files in " BREVANE_PNGSUITE_DIR;
    GTEST_SKIP() << "no PngSuite files in " BREVANE_PNGSUITE_DIR;
  }
  SCOPED_TRACE(std::string("vector form: ") + PngFormName(PngCpuVectorForm()));
  for (const std::string &name : files) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(BREVANE_PNGSUITE_DIR) + "/" + name, std::ios::binary);
    const Bytes png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PngDecoder decoder{};
    ASSERT_EQ(AttachAndDecode(&decoder, png), 1u) << PngErrorName(decoder.error);
    const Bytes vector = AllFormats(&decoder);
    PngCpuForceScalar(1);
    const Bytes scalar = AllFormats(&decoder);
    PngCpuForceScalar(0);
    EXPECT_TRUE(vector == scalar);
    PngRelease(&decoder);
  }
}

}  // namespace
