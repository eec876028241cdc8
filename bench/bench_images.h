// The images the benchmarks decode: the four skin images as they ship, and
// three large ones generated here and written with libpng, as a real
// encoder would write them.
#ifndef BENCH_BENCH_IMAGES_H
#define BENCH_BENCH_IMAGES_H

#include <stdint.h>

#include <string>
#include <vector>

struct BenchImage {
  std::string name;
  std::vector<uint8_t> png;   // the whole file
  std::vector<uint8_t> zlib;  // its IDAT data joined: one zlib stream
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;  // 3 or 4: every bench image is 8-bit RGB or RGBA
  bool interlaced = false;
  uint32_t rawSize = 0;  // inflated bytes
  uint32_t resourceId = 0;  // RCDATA id in the bench module
};

// All seven, skin images first. Exits with a message when a skin image
// cannot be read.
const std::vector<BenchImage> &BenchImages();
// Just the one image (made afresh; for decode_once), or null.
const BenchImage *FindBenchImage(const std::string &name);

#endif  // BENCH_BENCH_IMAGES_H
