#include "png/inflate/idat_reader.h"

// A chunk is its 4-byte length, 4-byte type, data and 4-byte CRC.
static const DWORD kChunkOverhead = 12;

static DWORD ReadBig32(const BYTE *p) {
  return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | (DWORD)p[3];
}

void IdatReaderStart(IdatByteReader *reader, const PngDecoder *decoder) {
  reader->source = decoder->source;
  reader->sourceSize = decoder->sourceSize;
  reader->left = 0;
  reader->position = 0;
  // The parser puts firstIdat behind the signature and IHDR, so the 4 bytes
  // before it are source bytes; anything else is no image data at all.
  const BYTE *first = decoder->firstIdat;
  if (first == 0 || first < decoder->source + 4) return;
  if ((DWORD)(first - decoder->source) > decoder->sourceSize) return;
  reader->position = first - 4;
}

DWORD IdatReaderStep(IdatByteReader *reader) {
  while (reader->left == 0) {
    // Ended once: stays ended, every later byte is 0.
    if (reader->position == 0) return 0;
    // Offset of the next chunk's length field, behind the CRC just finished.
    // position never passes the end of the source, so this cannot wrap.
    DWORD at = (DWORD)(reader->position - reader->source) + 4;
    // The whole chunk must lie in the source: its length, type and CRC, then
    // its data; subtractions only, so a huge length cannot wrap around.
    if (at > reader->sourceSize || reader->sourceSize - at < kChunkOverhead) {
      reader->position = 0;
      return 0;
    }
    const BYTE *chunk = reader->source + at;
    DWORD length = ReadBig32(chunk);
    if (length > reader->sourceSize - at - kChunkOverhead) {
      reader->position = 0;
      return 0;
    }
    // Only an exact "IDAT" continues the data; "iDAT" and the like end it.
    if (chunk[4] != 'I' || chunk[5] != 'D' || chunk[6] != 'A' || chunk[7] != 'T') {
      reader->position = 0;
      return 0;
    }
    reader->position = chunk + 8;
    reader->left = length;  // 0: an empty chunk, step on to the next one
  }
  return 1;
}
