// PNG container parsing: chunk classes and the step from chunk to chunk.
#ifndef PNG_PARSE_H
#define PNG_PARSE_H

#include "png/png_decoder.h"

enum PngChunkClass : DWORD {
  CHUNK_OTHER = 0,
  CHUNK_IHDR = 1,
  CHUNK_PLTE = 2,
  CHUNK_IDAT = 3,
  CHUNK_IEND = 4,
  CHUNK_UNKNOWN_CRITICAL = 5,
};

struct PngChunkInfo {
  DWORD chunkClass;
  DWORD length;  // data length, host order
};

// Length field, type and CRC around a chunk's data.
const DWORD kPngChunkOverhead = 12;
const DWORD kPngSignatureSize = 8;
const DWORD kPngIhdrSize = 13;

DWORD PngReadBig32(const BYTE *p);
DWORD PngClassifyChunk(const BYTE *type);
// 1 when the chunk at the decoder's cursor lies wholly within the source.
DWORD PngNextChunk(const PngDecoder *decoder, PngChunkInfo *info);
// 1 when bit depth and colour type are one of the admitted pairs.
DWORD PngIsAllowedPair(BYTE bitDepth, BYTE colorType);

#endif  // PNG_PARSE_H
