// Builds PNG byte streams for tests: the signature, chunks with correct
// CRCs, an IHDR from its fields, and zlib streams of stored blocks, so that
// any raw image data can be wrapped without a compression library.
#ifndef TESTS_SUPPORT_PNG_BUILDER_H
#define TESTS_SUPPORT_PNG_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

uint32_t Crc32(const uint8_t *data, size_t size);

struct PngBuilder {
  Bytes bytes;

  PngBuilder &Signature();
  // A chunk with a correct CRC; `type` is the four letters.
  PngBuilder &Chunk(const char *type, const Bytes &data);
  // A chunk whose length field says `declaredLength` whatever the data.
  PngBuilder &ChunkWithLength(const char *type, uint32_t declaredLength, const Bytes &data);
  PngBuilder &Ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                   uint8_t interlace = 0, uint8_t compression = 0, uint8_t filter = 0);
  PngBuilder &Plte(const Bytes &rgb);
  // The zlib stream split into IDAT chunks at the given offsets (ascending);
  // an offset repeated gives an IDAT of length 0.
  PngBuilder &Idat(const Bytes &zlib, const std::vector<size_t> &splits = {});
  PngBuilder &Iend();
  PngBuilder &Raw(const Bytes &extra);
};

// A zlib stream (header 78 01, stored blocks of at most `blockSize` bytes,
// Adler-32 trailer) holding `data`.
Bytes ZlibStored(const Bytes &data, size_t blockSize = 65535);
uint32_t Adler32(const Bytes &data);

// A complete PNG: signature, IHDR, optional PLTE, the raw (filtered) image
// data in one stored zlib stream split as given, IEND.
Bytes MakePng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
              uint8_t interlace, const Bytes &raw, const Bytes &palette = {},
              const std::vector<size_t> &splits = {});

#endif  // TESTS_SUPPORT_PNG_BUILDER_H
