// The decoders under comparison. Each full decode ends in a top-down
// BGR(A) image with rows 4-byte aligned, as a DIB section holds it.
#ifndef BENCH_CONTENDERS_H
#define BENCH_CONTENDERS_H

#include <stdint.h>

#include <vector>

#include "bench/bench_images.h"

// Destination of a peer's decode: the DIB layout, allocated once per image.
struct DibBuffer {
  std::vector<uint8_t> pixels;
  uint32_t stride = 0;
};
DibBuffer MakeDibBuffer(const BenchImage &image);

// Ours: GetPNGSkin on the image's RCDATA resource in an in-memory module
// (attach, decode, bitmap, release), the bitmap then deleted. With `copy`,
// the bitmap's pixels are copied out first (for the cross-check only).
bool DecodeOurs(const BenchImage &image, DibBuffer *copy = nullptr);
bool DecodeLibpng(const BenchImage &image, DibBuffer *out);
bool DecodeSpng(const BenchImage &image, DibBuffer *out);
bool DecodeStb(const BenchImage &image, DibBuffer *out);

// Inflate alone into a raw buffer.
bool InflateOurs(const BenchImage &image);  // PngDecode on an attached image
bool InflateZlib(const BenchImage &image, std::vector<uint8_t> *raw);
bool InflateLibdeflate(const BenchImage &image, std::vector<uint8_t> *raw);

// A decoder by its name ("ours", "libpng", "spng", "stb", "inflate-ours",
// "zlib", "libdeflate") for the drivers; null for an unknown name.
typedef bool (*ContenderRun)(const BenchImage &image, DibBuffer *dib, std::vector<uint8_t> *raw);
ContenderRun FindContender(const char *name);

#endif  // BENCH_CONTENDERS_H
