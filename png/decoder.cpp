// The decoder's lifecycle: an empty record, a PNG resource attached in
// place, and the release of all the record owns.
#include "png/png_decoder.h"

DWORD PngInit(PngDecoder *decoder) {
  MemZero(decoder, sizeof(PngDecoder));
  return 1;
}

DWORD PngAttachResource(PngDecoder *decoder, HMODULE module, LPCSTR name) {
  // An existing attachment stays intact.
  if (decoder->state != PNG_STATE_EMPTY || decoder->sourceKind != PNG_SRC_NONE) {
    decoder->error = PNG_ERR_BUSY;
    return 0;
  }
  decoder->error = PNG_OK;

  HRSRC resource = FindResourceA(module, name, RT_RCDATA);
  if (!resource) {
    decoder->error = PNG_ERR_NORESOURCE;
    return 0;
  }
  HGLOBAL loaded = LoadResource(module, resource);
  const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : 0;
  return PngAttachData(decoder, data, data ? SizeofResource(module, resource) : 0);
}

DWORD PngAttachData(PngDecoder *decoder, const BYTE *data, DWORD size) {
  if (!data) {
    decoder->error = PNG_ERR_LOADRESOURCE;
    return 0;
  }
  decoder->source = data;
  decoder->cursor = data;
  if (size == 0) {
    decoder->error = PNG_ERR_LOADRESOURCE;
    return 0;
  }
  decoder->sourceSize = size;

  decoder->sourceKind = PNG_SRC_RESOURCE;
  if (!PngParseHeader(decoder)) {
    decoder->sourceKind = PNG_SRC_NONE;
    return 0;
  }
  decoder->state = PNG_STATE_PARSED;
  return 1;
}

DWORD PngRelease(PngDecoder *decoder) {
  // The source belongs to the module and is never freed.
  if (decoder->state == PNG_STATE_DECODED && decoder->raw) MemFree(decoder->raw);
  MemZero(decoder, sizeof(PngDecoder));
  return 1;
}
