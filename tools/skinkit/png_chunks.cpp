/*
 * Lists a PNG's chunks and copies out its IHDR fields. ReadPngInfo steps from chunk to chunk by
 * their stated lengths; on an error it returns what it has gathered so far. Checksums are not
 * verified.
 */
#include "tools/skinkit/png_chunks.h"

#include <cstring>

#include "png/parse.h"
#include "tools/skinkit/outside_text.h"

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

bool LooksLikePng(const uint8_t *bytes, size_t size) {
  return bytes && size >= 8 && memcmp(bytes, kSignature, 8) == 0;
}

PngFileInfo ReadPngInfo(const uint8_t *bytes, size_t size) {
  PngFileInfo info;
  if (!LooksLikePng(bytes, size)) {
    info.error = "no PNG signature";
    return info;
  }
  info.isPng = true;
  size_t at = 8;
  while (true) {
    ++info.steps;
    // Twelve bytes are a chunk's length, type and CRC. `at` never passes `size`, so the
    // subtraction cannot wrap.
    if (size - at < 12) {
      info.error = "chunk cut off at byte " + std::to_string(at);
      return info;
    }
    uint32_t length = PngReadBig32(bytes + at);
    PngChunkEntry chunk;
    chunk.type.assign(reinterpret_cast<const char *>(bytes + at + 4), 4);
    chunk.length = length;
    // Compared with the bytes left, not added to `at`, so a huge length cannot overflow.
    if (length > size - at - 12) {
      info.error = EscapedText(chunk.type) + " chunk of " + std::to_string(length) + " bytes runs past the end";
      return info;
    }
    const uint8_t *data = bytes + at + 8;
    // The first 13-byte IHDR supplies the fields; a later one is merely listed.
    if (chunk.type == "IHDR" && length == 13 && !info.hasHeader) {
      info.hasHeader = true;
      info.width = PngReadBig32(data);
      info.height = PngReadBig32(data + 4);
      info.bitDepth = data[8];
      info.colorType = data[9];
      info.compression = data[10];
      info.filter = data[11];
      info.interlace = data[12];
    }
    info.chunks.push_back(chunk);
    // An IHDR at byte 8 takes 12 + 13 bytes, so the next chunk starts at 33.
    at += 12 + size_t(length);
    if (chunk.type == "IEND") break;
  }
  info.trailingBytes = size - at;
  if (!info.hasHeader) info.error = "no IHDR chunk of 13 bytes";
  return info;
}

const char *PngColorTypeName(uint8_t colorType) {
  switch (colorType) {
    case 0: return "grey";
    case 2: return "RGB";
    case 3: return "palette";
    case 4: return "grey+alpha";
    case 6: return "RGB+alpha";
    default: return "invalid";
  }
}
