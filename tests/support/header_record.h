// A decoder record that holds a header's fields and nothing else, for the
// functions that read only those (PngRawSize and the raw layout).
#ifndef TESTS_SUPPORT_HEADER_RECORD_H
#define TESTS_SUPPORT_HEADER_RECORD_H

#include "png/png_decoder.h"

inline PngDecoder HeaderRecord(DWORD width, DWORD height, BYTE colorType, BYTE bitDepth,
                               BYTE interlace) {
  PngDecoder decoder{};
  decoder.width = width;
  decoder.height = height;
  decoder.colorType = colorType;
  decoder.bitDepth = bitDepth;
  decoder.interlace = interlace;
  return decoder;
}

#endif  // TESTS_SUPPORT_HEADER_RECORD_H
