#include "tools/skintool/png_file.h"

#include <vector>

#include "tools/skinkit/png_out.h"
#include "tools/skintool/file_io.h"

bool WritePng(const std::string &path, const Canvas &canvas) {
  // Through memory and our own file writer, so a failed write leaves no
  // half-written file behind.
  std::vector<unsigned char> bytes;
  if (!EncodePng(canvas.width, canvas.height, 4, canvas.rgba.data(), bytes)) return false;
  return WriteWholeFile(path, bytes);
}
