// Writes the generated part of the fuzzing corpus into a directory: every
// colour type and bit depth, plain and Adam7, at sizes that leave passes
// out and rows with spare bits, rows of all five filter types, and streams
// of each DEFLATE block type, split over IDAT chunks of odd lengths.
//
//   make_seeds OUT_DIR
#include <cstdio>
#include <string>

#include "png/png_decoder.h"
#include "png/raw_layout.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/header_record.h"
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
  PngDecoder header = HeaderRecord(width, height, p.colorType, p.bitDepth, interlace);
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

// A zlib stream of fixed-code blocks: literals, then matches of distance 1
// and of the whole stretch so far, over `raw`.
Bytes ZlibFixed(const Bytes &raw) {
  DeflateWriter w;
  w.Header().Fixed(true);
  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && raw[i + run] == raw[i] && run < 258) ++run;
    w.Literal(raw[i]);
    if (run > 3) w.Match(int(run - 1), 1), i += run;
    else ++i;
  }
  w.End().Adler();
  return w.Finish();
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

  DeflateWriter w;
  std::vector<int> literalLengths(286, 0), distanceLengths(30, 0);
  for (int s = 0; s < 256; ++s) literalLengths[s] = 9;  // 256 codes of 9 bits
  literalLengths[256] = 9;
  for (int s = 257; s < 286; ++s) literalLengths[s] = 9;
  for (int d = 0; d < 30; ++d) distanceLengths[d] = 5;
  w.Header().Dynamic(true, literalLengths, distanceLengths);
  // Bytes 0 to 4 only, so every filter-type byte stays valid, also the ten
  // that the closing match copies.
  Bytes grey = RawFor(8, 8, {0, 8}, 1);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i % 5);
  for (size_t i = 0; i + 10 < grey.size(); ++i) w.Literal(grey[i]);
  w.Match(10, 9).End().Adler();
  PngBuilder dynamic;
  dynamic.Signature().Ihdr(8, 8, 8, 0, 1).Idat(w.Finish()).Iend();
  if (!Write(dir, "dynamic-grey8-adam7", dynamic.bytes)) return 1;

  printf("make_seeds: %d files in %s\n", written, dir.c_str());
  return 0;
}
