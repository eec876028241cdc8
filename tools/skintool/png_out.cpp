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

bool WritePng(const std::string &path, const Canvas &canvas) {
  if (canvas.width <= 0 || canvas.height <= 0) return false;
  // Through memory and our own file writer, so a failed write leaves no
  // half-written file behind.
  std::vector<unsigned char> bytes;
  if (!stbi_write_png_to_func(Append, &bytes, canvas.width, canvas.height, 4, canvas.rgba.data(),
                              canvas.width * 4))
    return false;
  return WriteWholeFile(path, bytes);
}
