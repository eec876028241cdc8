/*
 * Assembles PNG streams by appending to one byte vector. The builder methods return the builder
 * itself, so a chain of calls is the order of the file, and that order is never checked. The chunk
 * methods all end in ChunkWithLength, which lays out length, type, data and CRC. MakePng chains
 * them with ZlibStored, which turns the raw image data into the contents of the IDAT chunks.
 */
#include "tests/support/png_builder.h"

#include <cstring>

uint32_t Crc32(const uint8_t *data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

static void PutBig32(Bytes &out, uint32_t value) {
  out.push_back(uint8_t(value >> 24));
  out.push_back(uint8_t(value >> 16));
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

PngBuilder &PngBuilder::Signature() {
  static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  bytes.insert(bytes.end(), kSignature, kSignature + 8);
  return *this;
}

PngBuilder &PngBuilder::ChunkWithLength(const char *type, uint32_t declaredLength,
                                        const Bytes &data) {
  PutBig32(bytes, declaredLength);
  size_t typeStart = bytes.size();
  bytes.insert(bytes.end(), type, type + 4);
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length field, so it is correct even when
  // declaredLength is not the real size.
  PutBig32(bytes, Crc32(&bytes[typeStart], 4 + data.size()));
  return *this;
}

PngBuilder &PngBuilder::Chunk(const char *type, const Bytes &data) {
  return ChunkWithLength(type, uint32_t(data.size()), data);
}

PngBuilder &PngBuilder::Ihdr(uint32_t width, uint32_t height, uint8_t bitDepth,
                             uint8_t colorType, uint8_t interlace, uint8_t compression,
                             uint8_t filter) {
  Bytes data;
  PutBig32(data, width);
  PutBig32(data, height);
  data.push_back(bitDepth);
  data.push_back(colorType);
  data.push_back(compression);
  data.push_back(filter);
  data.push_back(interlace);
  return Chunk("IHDR", data);
}

PngBuilder &PngBuilder::Plte(const Bytes &rgb) { return Chunk("PLTE", rgb); }

PngBuilder &PngBuilder::Idat(const Bytes &zlib, const std::vector<size_t> &splits) {
  size_t start = 0;
  // Splits are positions in the stream, not sizes: {2, 5} on 9 bytes gives chunks of 2, 3 and 4
  // bytes.
  for (size_t split : splits) {
    Chunk("IDAT", Bytes(zlib.begin() + start, zlib.begin() + split));
    start = split;
  }
  return Chunk("IDAT", Bytes(zlib.begin() + start, zlib.end()));
}

PngBuilder &PngBuilder::Iend() { return Chunk("IEND", {}); }

PngBuilder &PngBuilder::Raw(const Bytes &extra) {
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  return *this;
}

uint32_t Adler32(const Bytes &data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

Bytes ZlibStored(const Bytes &data, size_t blockSize) {
  Bytes out = {0x78, 0x01};
  size_t at = 0;
  // Runs once even for empty data, giving the one final block of length 0 that a DEFLATE stream
  // needs.
  do {
    // blockSize must be 1 to 65535: the length field has 16 bits, and 0 would never advance.
    size_t length = data.size() - at < blockSize ? data.size() - at : blockSize;
    bool final = at + length == data.size();
    out.push_back(final ? 1 : 0);
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(~length));
    out.push_back(uint8_t(~length >> 8));
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    at += length;
  } while (at < data.size());
  PutBig32(out, Adler32(data));
  return out;
}

Bytes MakePng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
              uint8_t interlace, const Bytes &raw, const Bytes &palette,
              const std::vector<size_t> &splits) {
  PngBuilder png;
  png.Signature().Ihdr(width, height, bitDepth, colorType, interlace);
  if (!palette.empty()) png.Plte(palette);
  return png.Idat(ZlibStored(raw), splits).Iend().bytes;
}
