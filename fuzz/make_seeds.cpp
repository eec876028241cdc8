// Writes the generated part of the fuzzing corpus into a directory: every
// colour type and bit depth, plain and Adam7, at sizes that leave passes
// out and rows with spare bits, rows of all five filter types, and streams
// of each DEFLATE block type, split over IDAT chunks of odd lengths.
//
//   make_seeds OUT_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "png/png_decoder.h"
#include "png/raw_layout.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/png_builder.h"

namespace {

struct Pair {
  uint8_t colorType, bitDepth;
};
const Pair kPairs[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8},  {2, 16}, {3, 1},
                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

uint32_t state = 12345;
uint8_t NextByte() {
  state = state * 1103515245u + 12345u;
  return uint8_t(state >> 16);
}

// Raw image data for the header: rows of filter types 0 to 4 in turn and
// pseudo-random samples.
Bytes RawFor(uint32_t width, uint32_t height, Pair p, uint8_t interlace) {
  const DWORD bpp = PngBitsPerPixel(p.colorType, p.bitDepth);
  Bytes raw;
  unsigned filter = 0;
  auto rows = [&](uint32_t pixels, uint32_t count) {
    DWORD length;
    PngRowLength(pixels, bpp, &length);
    for (uint32_t r = 0; r < count; ++r) {
      raw.push_back(uint8_t(filter++ % 5));
      for (DWORD i = 0; i < length; ++i) raw.push_back(NextByte());
    }
  };
  if (interlace == 0) {
    rows(width, height);
  } else {
    const DWORD mask = PngPassMask(width, height);
    for (DWORD pass = 1; pass <= 7; ++pass)
      if (mask >> (pass - 1) & 1) rows(PngPassWidth(width, pass), PngPassHeight(height, pass));
  }
  return raw;
}

Bytes Palette(unsigned entries) {
  Bytes rgb;
  for (unsigned i = 0; i < 3 * entries; ++i) rgb.push_back(NextByte());
  return rgb;
}

int written = 0;
bool Write(const std::string &dir, const std::string &name, const Bytes &bytes) {
  std::string path = dir + "/gen-" + name + ".png";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  written += ok;
  return ok;
}

// Literals, and runs of equal bytes as matches of distance 1 (up to
// `longestMatch` bytes), over `raw` in the block that `w` has open.
void EncodeRuns(DeflateWriter &w, const Bytes &raw, int longestMatch) {
  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && raw[i + run] == raw[i] && run < size_t(longestMatch) + 1) ++run;
    w.Literal(raw[i]);
    if (run > 3) w.Match(int(run - 1), 1), i += run;
    else ++i;
  }
}

// A zlib stream of one fixed-code block over `raw`.
Bytes ZlibFixed(const Bytes &raw) {
  DeflateWriter w;
  w.Header().Fixed(true);
  EncodeRuns(w, raw, 258);
  w.End().Adler();
  return w.Finish();
}

// A zlib stream of one dynamic-code block with these code lengths over
// `raw`, whose bytes and runs the code must be able to say.
Bytes ZlibDynamic(const Bytes &raw, const std::vector<int> &literalLengths,
                  const std::vector<int> &distanceLengths, int longestMatch) {
  DeflateWriter w;
  w.Header().Dynamic(true, literalLengths, distanceLengths);
  EncodeRuns(w, raw, longestMatch);
  w.End().Adler();
  return w.Finish();
}

// Grey raw data of bytes 0 to 4 only, so every filter-type byte stays
// valid, with runs of equal bytes for the matches.
Bytes GreyRuns(uint32_t width, uint32_t height, uint8_t interlace) {
  Bytes grey = RawFor(width, height, {0, 8}, interlace);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i / 16 % 5);
  return grey;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_seeds OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    uint32_t width, height;
  } kSizes[] = {{1, 1}, {3, 5}, {9, 2}};
  for (const Pair &p : kPairs)
    for (uint8_t interlace = 0; interlace <= 1; ++interlace)
      for (const auto &size : kSizes) {
        Bytes palette = p.colorType == 3 ? Palette(1u << p.bitDepth) : Bytes();
        Bytes raw = RawFor(size.width, size.height, p, interlace);
        char name[64];
        snprintf(name, sizeof name, "c%u-d%u-i%u-%ux%u", p.colorType, p.bitDepth, interlace,
                 size.width, size.height);
        if (!Write(dir, name, MakePng(size.width, size.height, p.bitDepth, p.colorType, interlace,
                                      raw, palette, {1, 1, raw.size() / 2})))
          return 1;
      }

  // A fixed-code stream with long runs, and a dynamic-code block, each in a
  // 16 x 16 RGB image; all-zero rows so the runs are long.
  Bytes flat = RawFor(16, 16, {2, 8}, 0);
  for (size_t i = 0; i < flat.size(); ++i) flat[i] = i % 49 == 0 ? 1 : uint8_t(i / 200);
  PngBuilder fixed;
  fixed.Signature().Ihdr(16, 16, 8, 2).Idat(ZlibFixed(flat), {3, 3, 7}).Iend();
  if (!Write(dir, "fixed-rgb8", fixed.bytes)) return 1;

  // Dynamic-code blocks. The inflater takes a faster path for complete
  // codes (every bit sequence a code), which zlib's streams always have,
  // and the general one for incomplete codes; a seed for each.
  struct DynamicSeed {
    const char *name;
    std::vector<int> literalLengths, distanceLengths;
    int longestMatch;
  };
  std::vector<DynamicSeed> dynamicSeeds;
  {
    // Complete: 226 literal/length codes of 8 bits and 60 of 9; 2
    // distance codes of 4 bits and 28 of 5.
    DynamicSeed seed{"dynamic-complete-grey8-adam7", std::vector<int>(286, 9),
                     std::vector<int>(30, 5), 258};
    for (int s = 0; s < 226; ++s) seed.literalLengths[s] = 8;
    seed.distanceLengths[0] = seed.distanceLengths[1] = 4;
    dynamicSeeds.push_back(seed);
  }
  {
    // Complete, with literal/length codes of every length from 1 to 15:
    // bytes 0 to 4 take 1 to 5 bits, end of block 6, lengths 3 to 11
    // (symbols 257 to 265) 7 to 15, and 13 to 14 (266) 15 once more.
    DynamicSeed seed{"dynamic-lengths1to15-grey8-adam7", std::vector<int>(267, 0),
                     std::vector<int>{1, 1}, 14};
    for (int s = 0; s < 5; ++s) seed.literalLengths[s] = s + 1;
    seed.literalLengths[256] = 6;
    for (int s = 257; s <= 265; ++s) seed.literalLengths[s] = s - 250;
    seed.literalLengths[266] = 15;
    dynamicSeeds.push_back(seed);
  }
  // Incomplete: 286 codes of 9 bits and 30 of 5 leave codes unused.
  dynamicSeeds.push_back({"dynamic-incomplete-grey8-adam7", std::vector<int>(286, 9),
                          std::vector<int>(30, 5), 258});
  const Bytes grey = GreyRuns(8, 8, 1);
  for (const DynamicSeed &seed : dynamicSeeds) {
    PngBuilder dynamic;
    dynamic.Signature().Ihdr(8, 8, 8, 0, 1)
        .Idat(ZlibDynamic(grey, seed.literalLengths, seed.distanceLengths, seed.longestMatch))
        .Iend();
    if (!Write(dir, seed.name, dynamic.bytes)) return 1;
  }

  printf("make_seeds: %d files in %s\n", written, dir.c_str());
  return 0;
}
