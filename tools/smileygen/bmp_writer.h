// Writes a picture as an 18 x 18, 24-bit, bottom-up .bmp whose info header
// and rows are exactly what the resource compiler stores (1,048 bytes).
#ifndef SMILEYGEN_BMP_WRITER_H
#define SMILEYGEN_BMP_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace smileygen {

// The header fields vary by id range; the loaded pictures do not.
std::vector<uint8_t> encodeBmp(const Canvas& c, int id);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace smileygen

#endif
