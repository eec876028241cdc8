// The byte source of the inflater: the data of the run of consecutive IDAT
// chunks, read where it lies in the PNG source, one chunk after another, so
// that the inflater sees one continuous stream and nothing is joined first.
#ifndef PNG_INFLATE_IDAT_READER_H
#define PNG_INFLATE_IDAT_READER_H

#include "png/png_decoder.h"

struct IdatByteReader {
  const BYTE *position;  // next byte to take; null once the data has ended
  DWORD left;            // data bytes of the current chunk not yet taken
  const BYTE *source;    // the PNG bytes, which bound every read
  DWORD sourceSize;
};

// Stands 4 bytes before the decoder's firstIdat with nothing left, as if
// the last data byte of the chunk before had just been taken: the first
// request then steps onto the first IDAT chunk through the same type and
// bounds test as every later one.
void IdatReaderStart(IdatByteReader *reader, const PngDecoder *decoder);

// Steps over the CRC of the finished chunk to the next one, repeatedly over
// chunks of length 0. Returns 1 when data bytes are left, 0 when the data
// has ended: the next chunk is not exactly "IDAT", or does not lie wholly
// within the source.
DWORD IdatReaderStep(IdatByteReader *reader);

// The next byte of the image data; 0 once the data has ended.
inline BYTE IdatReaderNext(IdatByteReader *reader) {
  if (reader->left == 0 && !IdatReaderStep(reader)) return 0;
  reader->left--;
  return *reader->position++;
}

#endif  // PNG_INFLATE_IDAT_READER_H
