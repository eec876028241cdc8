/*
 * Encodes pixels as PNG in memory: stb_image_write passes its output to Append, which adds it to
 * the caller's vector.
 */
#include "tools/skinkit/png_out.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <vector>

namespace {
void Append(void *context, void *data, int size) {
  auto *out = static_cast<std::vector<unsigned char> *>(context);
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool EncodePng(int width, int height, int channels, const uint8_t *pixels, std::vector<uint8_t> &out) {
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  // Cleared after the argument check, so refused arguments leave `out` untouched.
  out.clear();
  return stbi_write_png_to_func(Append, &out, width, height, channels, pixels, width * channels) != 0;
}
