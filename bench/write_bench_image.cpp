// Writes one bench image's PNG file, as the native benches make it, and
// its IDAT data joined (the zlib stream), for the wasm count
// (bench/run.sh --wasm-count), whose module cannot run libpng to make the
// generated ones itself.
//
//   write_bench_image IMAGE PNG-FILE ZLIB-FILE
#include <stdio.h>

#include "bench/bench_images.h"

#include <vector>

static bool WriteFile(const char *path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) {
    fprintf(stderr, "write_bench_image: cannot write %s\n", path);
    return false;
  }
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: write_bench_image IMAGE PNG-FILE ZLIB-FILE\n");
    return 2;
  }
  const BenchImage *image = FindBenchImage(argv[1]);
  if (image == nullptr) {
    fprintf(stderr, "write_bench_image: unknown image %s\n", argv[1]);
    return 2;
  }
  return WriteFile(argv[2], image->png) && WriteFile(argv[3], image->zlib) ? 0 : 1;
}
