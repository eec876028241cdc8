// The container of a PNG file as it lies in a resource: IHDR fields and the
// chunk list, read without decoding anything.
#ifndef TOOLS_SKINKIT_PNG_CHUNKS_H
#define TOOLS_SKINKIT_PNG_CHUNKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PngChunkEntry {
  std::string type;  // four letters
  uint32_t length = 0;
};

struct PngFileInfo {
  bool isPng = false;  // the signature is there
  std::string error;   // empty when the chunk walk reached IEND cleanly
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
  bool hasHeader = false;
  std::vector<PngChunkEntry> chunks;
  size_t trailingBytes = 0;  // after IEND
  // The walk's own count of its work, a step a chunk, so that tests can
  // show it grows with the file alone.
  uint64_t steps = 0;
};

bool LooksLikePng(const uint8_t *bytes, size_t size);
PngFileInfo ReadPngInfo(const uint8_t *bytes, size_t size);

// "RGB", "RGB+alpha", "palette", ...
const char *PngColorTypeName(uint8_t colorType);

#endif  // TOOLS_SKINKIT_PNG_CHUNKS_H
