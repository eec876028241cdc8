// PngInflate: the inflater (inflater.h) with the form of each block's
// symbol loop as ChooseSymbolLoop picks it.
#include "png/inflate/inflate.h"

#include "png/inflate/inflater.h"

DWORD InflateImageData(PngDecoder *decoder, InflateEnd *end, bool nameCause) {
  return InflateImageDataAs<INFLATE_LOOP_FORMS>(decoder, end, nameCause);
}

DWORD PngInflate(PngDecoder *decoder) {
  InflateEnd end;
  return InflateImageData(decoder, &end, false);
}
