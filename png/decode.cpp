// PngDecode: sizes and allocates the raw buffer and inflates into it.
#include "png/inflate/inflate.h"

DWORD PngDecodeWith(PngDecoder *decoder, PngInflateStep inflate, InflateReport *report) {
  // Only a parsed, not yet decoded record; a decoded one keeps its buffer.
  if (decoder->state != PNG_STATE_PARSED) {
    decoder->error = PNG_ERR_STATE;
    return 0;
  }
  // No IDAT chunk: no image data, and nothing is allocated.
  if (decoder->firstIdat == 0) {
    decoder->error = PNG_ERR_BADFILE;
    return 0;
  }
  decoder->rawSize = PngRawSize(decoder);
  // 0 means the header's sizes do not fit in 32 bits.
  if (decoder->rawSize == 0) {
    decoder->error = PNG_ERR_BADFILE;
    return 0;
  }
  decoder->raw = (BYTE *)MemAlloc(decoder->rawSize);
  if (decoder->raw == 0) {
    decoder->error = PNG_ERR_NOMEM;
    return 0;
  }
  if (!inflate(decoder, report)) {
    // error stays PNG_ERR_BADFILE; the record stays PARSED for a rerun.
    MemFree(decoder->raw);
    decoder->raw = 0;
    return 0;
  }
  decoder->state = PNG_STATE_DECODED;
  return 1;
}

static DWORD InflateWithoutReport(PngDecoder *decoder, InflateReport *) {
  return PngInflate(decoder);
}

DWORD PngDecode(PngDecoder *decoder) { return PngDecodeWith(decoder, InflateWithoutReport, 0); }
