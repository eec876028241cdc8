/*
 * Builds a whole .bmp in memory from a Canvas, and writes bytes to disk in a separate step. Header
 * fields are pushed one by one, lowest byte first, so the result depends on neither struct packing
 * nor the machine's byte order.
 */
#include "bmp_writer.h"

#include <cstdio>

namespace smileygen {

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}

// Low half first: the file size 1062 (0x426) becomes 26 04 00 00.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kRowBytes = (kSize * 3 + 3) / 4 * 4;  // 56
constexpr uint32_t kPixelBytes = kRowBytes * kSize;      // 1008

}  // namespace

std::vector<uint8_t> encodeBmp(const Canvas& c, int id) {
  // Three header variants over fixed id ranges, as the set has always had.
  uint32_t sizeImage = kPixelBytes;
  int32_t ppm = 3780;  // 96 dpi
  // Up to 8033 the resolution is 0 and the image size 1008; 8034 to 8044 get 3780 and 0; later ids
  // 3780 and 1008. BI_RGB allows a size of 0.
  if (id <= 8033) {
    ppm = 0;
  } else if (id <= 8044) {
    sizeImage = 0;
  }

  std::vector<uint8_t> v;
  v.reserve(kFileHeader + kInfoHeader + kPixelBytes);
  // BITMAPFILEHEADER
  put16(v, 0x4D42);  // "BM"
  put32(v, kFileHeader + kInfoHeader + kPixelBytes);
  put16(v, 0);
  put16(v, 0);
  put32(v, kFileHeader + kInfoHeader);
  // BITMAPINFOHEADER
  put32(v, kInfoHeader);
  put32(v, kSize);  // width
  put32(v, kSize);  // height > 0: bottom-up
  put16(v, 1);      // planes
  put16(v, 24);     // bits per pixel
  put32(v, 0);      // BI_RGB
  put32(v, sizeImage);
  put32(v, static_cast<uint32_t>(ppm));
  put32(v, static_cast<uint32_t>(ppm));
  put32(v, 0);  // colours used
  put32(v, 0);  // colours important
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) {
      Rgb p = c.get(x, y);
      v.push_back(p.b);
      v.push_back(p.g);
      v.push_back(p.r);
    }
    // Rows must end on a 4-byte boundary: 54 bytes of colour, then 2 of padding.
    for (uint32_t pad = kSize * 3; pad < kRowBytes; ++pad) v.push_back(0);
  }
  return v;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write; it also flushes, so its failure
  // counts.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace smileygen
