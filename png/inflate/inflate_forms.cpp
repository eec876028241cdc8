// The inflater with one form of the symbol loop forced, for the tests.
#include "png/inflate/inflate.h"

#include "png/inflate/inflater.h"

// Instantiated for the forms that a forced run admits and this word size
// builds; anything else runs as the chooser picks.
template <DWORD kForm>
static DWORD InflateWith(PngDecoder *decoder, InflateEnd *end) {
  if constexpr (SymbolLoopForcible(kForm))
    return InflateImageDataAs<kForm>(decoder, end, true);
  else
    return InflateImageDataAs<INFLATE_LOOP_FORMS>(decoder, end, true);
}

DWORD PngInflateReportWithForm(PngDecoder *decoder, InflateReport *report, DWORD form) {
  InflateEnd end;
  DWORD result;
  switch (form) {
    case INFLATE_LOOP_ANY: result = InflateWith<INFLATE_LOOP_ANY>(decoder, &end); break;
    case INFLATE_LOOP_CHAINS: result = InflateWith<INFLATE_LOOP_CHAINS>(decoder, &end); break;
    case INFLATE_LOOP_COUNTED_DISTANCE:
      result = InflateWith<INFLATE_LOOP_COUNTED_DISTANCE>(decoder, &end);
      break;
    case INFLATE_LOOP_COUNTED_LITERALS:
      result = InflateWith<INFLATE_LOOP_COUNTED_LITERALS>(decoder, &end);
      break;
    case INFLATE_LOOP_TWO_GROUPS:
      result = InflateWith<INFLATE_LOOP_TWO_GROUPS>(decoder, &end);
      break;
    default: result = InflateWith<INFLATE_LOOP_FORMS>(decoder, &end); break;
  }
  InflateReportFill(decoder, &end, report);
  return result;
}
