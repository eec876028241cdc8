#include "tools/skinkit/png_bytes.h"

DWORD PngAttachBytes(PngDecoder *decoder, const BYTE *bytes, size_t size) {
  if (decoder->state != PNG_STATE_EMPTY || decoder->sourceKind != PNG_SRC_NONE) {
    decoder->error = PNG_ERR_BUSY;
    return 0;
  }
  decoder->error = PNG_OK;
  // A file too large for a resource is as unloadable as an empty one.
  if (size > 0xFFFFFFFFu) {
    decoder->error = PNG_ERR_LOADRESOURCE;
    return 0;
  }
  return PngAttachData(decoder, bytes, DWORD(size));
}
