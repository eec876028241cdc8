/*
 * Starts a decoder on PNG bytes already in memory, presenting them as a loaded resource. The
 * decoder keeps the caller's pointer, not a copy, so the bytes must outlive its use of them.
 */
#include "tools/skintool/png_bytes.h"

DWORD PngAttachBytes(PngDecoder *decoder, const BYTE *bytes, size_t size) {
  if (decoder->state != PNG_STATE_EMPTY || decoder->sourceKind != PNG_SRC_NONE) {
    decoder->error = PNG_ERR_BUSY;
    return 0;
  }
  decoder->error = PNG_OK;
  // An empty or oversized file is what an unloadable resource is.
  if (!bytes || size == 0 || size > 0xFFFFFFFFu) {
    decoder->error = PNG_ERR_LOADRESOURCE;
    return 0;
  }
  decoder->source = bytes;
  decoder->cursor = bytes;
  decoder->sourceSize = DWORD(size);
  decoder->sourceKind = PNG_SRC_RESOURCE;
  if (!PngParseHeader(decoder)) {
    // Undone so that the busy test above does not refuse the next attach because of this source.
    decoder->sourceKind = PNG_SRC_NONE;
    return 0;
  }
  decoder->state = PNG_STATE_PARSED;
  return 1;
}
