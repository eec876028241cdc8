/*
 * Encodes pixels as PNG in memory: stb_image_write hands its output to Append, which gathers it in
 * a vector, and WritePng passes the finished bytes to the file writer.
 */
#include "tools/skintool/png_out.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <vector>

#include "tools/skintool/file_io.h"

namespace {
void Append(void *context, void *data, int size) {
  auto *out = static_cast<std::vector<unsigned char> *>(context);
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool EncodePng(int width, int height, int channels, const uint8_t *pixels, std::vector<uint8_t> &out) {
  // Refused before `out` is cleared, so bad arguments leave its contents alone.
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  out.clear();
  // The last argument is the row stride in bytes, so rows must be packed without padding: 24 RGBA
  // pixels make 96.
  return stbi_write_png_to_func(Append, &out, width, height, channels, pixels, width * channels) != 0;
}

bool WritePng(const std::string &path, const Canvas &canvas) {
  // Through memory and our own file writer, so a failed write leaves no
  // half-written file behind.
  std::vector<unsigned char> bytes;
  if (!EncodePng(canvas.width, canvas.height, 4, canvas.rgba.data(), bytes)) return false;
  return WriteWholeFile(path, bytes);
}
