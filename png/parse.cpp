// The chunk walk: one pass over the chunk headers that records where the
// IHDR data, the first PLTE and the first IDAT lie, and judges the header.
// Nothing is copied and no byte outside the source is read.
#include "png/parse.h"

static const BYTE kPngSignature[kPngSignatureSize] = {0x89, 0x50, 0x4E, 0x47,
                                                      0x0D, 0x0A, 0x1A, 0x0A};

// The admitted pairs as bit depth << 8 | colour type, searched in order.
static const WORD kAllowedPairs[] = {
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000,  // grey
    0x0802, 0x1002,                          // RGB
    0x0103, 0x0203, 0x0403, 0x0803,          // palette
    0x0804, 0x1004,                          // grey and alpha
    0x0806, 0x1006,                          // RGB and alpha
    0xFFFF,
};

// IHDR field offsets within its data.
enum : DWORD {
  IHDR_WIDTH = 0,
  IHDR_HEIGHT = 4,
  IHDR_BIT_DEPTH = 8,
  IHDR_COLOR_TYPE = 9,
  IHDR_COMPRESSION = 10,
  IHDR_FILTER = 11,
  IHDR_INTERLACE = 12,
};

static const BYTE kCaseBit = 0x20;

DWORD PngReadBig32(const BYTE *p) {
  return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | (DWORD)p[3];
}

static bool TypeIs(const BYTE *type, const char *name) {
  // The known types match with the first letter's case bit cleared.
  return (BYTE)(type[0] & ~kCaseBit) == (BYTE)name[0] && type[1] == (BYTE)name[1] &&
         type[2] == (BYTE)name[2] && type[3] == (BYTE)name[3];
}

DWORD PngClassifyChunk(const BYTE *type) {
  if (TypeIs(type, "IHDR")) return CHUNK_IHDR;
  if (TypeIs(type, "PLTE")) return CHUNK_PLTE;
  if (TypeIs(type, "IDAT")) return CHUNK_IDAT;
  if (TypeIs(type, "IEND")) return CHUNK_IEND;
  return (type[0] & kCaseBit) ? CHUNK_OTHER : CHUNK_UNKNOWN_CRITICAL;
}

DWORD PngNextChunk(const PngDecoder *decoder, PngChunkInfo *info) {
  const BYTE *end = decoder->source + decoder->sourceSize;
  const BYTE *cursor = decoder->cursor;
  if (cursor >= end) return 0;
  DWORD remaining = (DWORD)(end - cursor);
  if (remaining < kPngChunkOverhead) return 0;
  info->chunkClass = PngClassifyChunk(cursor + 4);
  info->length = PngReadBig32(cursor);
  // Written as a subtraction so that a huge length never wraps into fitting.
  if (info->length > remaining - kPngChunkOverhead) return 0;
  return 1;
}

DWORD PngIsAllowedPair(BYTE bitDepth, BYTE colorType) {
  WORD key = (WORD)(bitDepth << 8 | colorType);
  for (const WORD *pair = kAllowedPairs; *pair != 0xFFFF; ++pair)
    if (*pair == key) return 1;
  return 0;
}

static DWORD Fail(PngDecoder *decoder, DWORD error) {
  decoder->error = error;
  return 0;
}

DWORD PngParseHeader(PngDecoder *decoder) {
  decoder->cursor = 0;
  decoder->header = 0;
  decoder->firstIdat = 0;
  decoder->palette = 0;
  decoder->error = PNG_OK;

  if (decoder->sourceSize < 16) return Fail(decoder, PNG_ERR_BADFILE);
  for (DWORD i = 0; i < kPngSignatureSize; ++i)
    if (decoder->source[i] != kPngSignature[i]) return Fail(decoder, PNG_ERR_BADFILE);

  decoder->cursor = decoder->source + kPngSignatureSize;
  PngChunkInfo chunk;
  if (!PngNextChunk(decoder, &chunk) || chunk.chunkClass != CHUNK_IHDR)
    return Fail(decoder, PNG_ERR_BADFILE);

  // The IHDR length is not trusted: its 13 fields are read from the start of
  // the data, so they must lie within the source whatever it declares.
  const BYTE *header = decoder->cursor + 8;
  const BYTE *end = decoder->source + decoder->sourceSize;
  if ((DWORD)(end - header) < kPngIhdrSize) return Fail(decoder, PNG_ERR_BADFILE);
  decoder->header = header;

  DWORD width = PngReadBig32(header + IHDR_WIDTH);
  if (width == 0) return Fail(decoder, PNG_ERR_BADFILE);
  decoder->width = width;
  DWORD height = PngReadBig32(header + IHDR_HEIGHT);
  if (height == 0) return Fail(decoder, PNG_ERR_BADFILE);
  decoder->height = height;

  for (;;) {
    decoder->cursor += chunk.length + kPngChunkOverhead;
    if (!PngNextChunk(decoder, &chunk)) break;
    switch (chunk.chunkClass) {
      case CHUNK_UNKNOWN_CRITICAL:
        return Fail(decoder, PNG_ERR_UNSUPPORTED);
      case CHUNK_PLTE:
        if (!decoder->palette) {
          decoder->palette = decoder->cursor + 8;
          decoder->paletteCount = chunk.length / 3;
        }
        break;
      case CHUNK_IDAT:
        if (!decoder->firstIdat) decoder->firstIdat = decoder->cursor;
        break;
      default:
        break;  // ancillary chunks, IEND, repeated IHDR, later PLTE and IDAT
    }
  }

  decoder->interlace = header[IHDR_INTERLACE];
  decoder->colorType = header[IHDR_COLOR_TYPE];
  decoder->bitDepth = header[IHDR_BIT_DEPTH];
  if (!PngIsAllowedPair(decoder->bitDepth, decoder->colorType))
    return Fail(decoder, PNG_ERR_UNSUPPORTED);
  if (header[IHDR_FILTER] != 0 || header[IHDR_COMPRESSION] != 0 || decoder->interlace > 1)
    return Fail(decoder, PNG_ERR_UNSUPPORTED);
  return 1;
}
