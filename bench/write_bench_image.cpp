// Writes one bench image's PNG file, as the native benches make it, for
// the wasm count (bench/run.sh --wasm-count), whose module cannot run
// libpng to make the generated ones itself.
//
//   write_bench_image IMAGE FILE
#include <stdio.h>

#include "bench/bench_images.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: write_bench_image IMAGE FILE\n");
    return 2;
  }
  const BenchImage *image = FindBenchImage(argv[1]);
  if (image == nullptr) {
    fprintf(stderr, "write_bench_image: unknown image %s\n", argv[1]);
    return 2;
  }
  FILE *f = fopen(argv[2], "wb");
  if (f == nullptr) {
    fprintf(stderr, "write_bench_image: cannot write %s\n", argv[2]);
    return 1;
  }
  const bool written = fwrite(image->png.data(), 1, image->png.size(), f) == image->png.size();
  return fclose(f) == 0 && written ? 0 : 1;
}
