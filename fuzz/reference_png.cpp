/*
 * Rebuilds the image a decoder has attached as a minimal PNG. IdatRunData walks the chunks from
 * the first IDAT and joins their data; ReferencePng sets a fresh header, a palette if needed and
 * that data around it. Both only read the decoder, whose source bytes must still be there.
 */
#include "fuzz/reference_png.h"

#include <cstring>

#include "png/parse.h"
#include "tests/support/png_builder.h"

std::vector<uint8_t> IdatRunData(const PngDecoder &decoder) {
  std::vector<uint8_t> data;
  if (!decoder.firstIdat) return data;
  const BYTE *end = decoder.source + decoder.sourceSize;
  for (const BYTE *chunk = decoder.firstIdat;;) {
    // Length, type and CRC must be there, and the data between them.
    if (end - chunk < 12) break;
    const uint32_t length = PngReadBig32(chunk);
    // The test above leaves at least 12 bytes, so this subtraction cannot wrap.
    if (length > size_t(end - chunk) - 12 || memcmp(chunk + 4, "IDAT", 4) != 0) break;
    data.insert(data.end(), chunk + 8, chunk + 8 + length);
    chunk += 12 + size_t(length);
  }
  return data;
}

std::vector<uint8_t> ReferencePng(const PngDecoder &decoder) {
  PngBuilder png;
  png.Signature().Ihdr(decoder.width, decoder.height, decoder.bitDepth, decoder.colorType,
                       decoder.interlace);
  if (decoder.colorType == 3 && decoder.palette) {
    const size_t entries = size_t(1) << decoder.bitDepth;
    const size_t given = decoder.paletteCount < entries ? decoder.paletteCount : entries;
    Bytes rgb(3 * entries, 0);
    memcpy(rgb.data(), decoder.palette, 3 * given);
    png.Plte(rgb);
  }
  Bytes zlib = IdatRunData(decoder);
  if (zlib.size() >= 2) {
    // This decoder ignores FCHECK; zlib insists on it.
    zlib[1] &= 0xE0;
    // For 0x78 0x9C the cleared word 0x7880 leaves 3, and 0x80 + 28 gives 0x9C again. At most 30
    // is added, so the upper three bits stay.
    const unsigned remainder = (unsigned(zlib[0]) << 8 | zlib[1]) % 31;
    if (remainder != 0) zlib[1] = uint8_t(zlib[1] + 31 - remainder);
  }
  png.Idat(zlib).Iend();
  return png.bytes;
}
