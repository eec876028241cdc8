// Decodes one bench image N times with one decoder, for callgrind: the
// first decode warms caches and lazy set-up, the others are collected.
//
//   valgrind --tool=callgrind --collect-atstart=no
//     --toggle-collect=decode_once_collected decode_once note ours 5
//
// Instructions per decode = the collected total / (N - 1).
#include <stdio.h>
#include <stdlib.h>

#include "bench/bench_images.h"
#include "bench/contenders.h"

// The collected decodes, in a function of their own so that callgrind can
// switch collection on at its entry and off at its exit.
extern "C" __attribute__((noinline)) bool decode_once_collected(ContenderRun run,
                                                               const BenchImage *image,
                                                               DibBuffer *dib,
                                                               std::vector<uint8_t> *raw,
                                                               int count) {
  for (int i = 0; i < count; ++i)
    if (!run(*image, dib, raw)) return false;
  return true;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: decode_once IMAGE DECODER [N]\n"
            "  IMAGE: note icons glyphs buttons photo flat_ui photo_adam7\n"
            "  DECODER: ours libpng spng stb inflate-ours zlib libdeflate\n");
    return 2;
  }
  const BenchImage *image = FindBenchImage(argv[1]);
  const ContenderRun run = FindContender(argv[2]);
  const int count = argc > 3 ? atoi(argv[3]) : 5;
  if (image == nullptr || run == nullptr || count < 2) {
    fprintf(stderr, "decode_once: unknown image or decoder, or N below 2\n");
    return 2;
  }
  DibBuffer dib = MakeDibBuffer(*image);
  std::vector<uint8_t> raw(image->rawSize);
  if (!run(*image, &dib, &raw)) return 1;  // warm-up, not collected
  if (!decode_once_collected(run, image, &dib, &raw, count - 1)) return 1;
  printf("decodes collected: %d\n", count - 1);
  return 0;
}
