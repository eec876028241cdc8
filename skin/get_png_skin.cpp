// The bitmap export: one whole decode of a PNG resource into a DIB section.
#include "png/png_decoder.h"
#include "skin/exports.h"

static const DWORD kDefaultFormat = 0xFFFFFFFF;
static const DWORD kSectionMode = 0;

// The steps are not tested one by one: a failed step makes every later one
// refuse for its state, and the release always runs.
HBITMAP WINAPI GetPNGSkin(HWND window, DWORD id) {
  PngDecoder decoder;
  PngInit(&decoder);
  PngAttachResource(&decoder, ModuleInstance, MAKEINTRESOURCEA(id & 0xFFFF));
  PngDecode(&decoder);
  HBITMAP bitmap = PngCreateBitmap(&decoder, window, kDefaultFormat, kSectionMode);
  PngRelease(&decoder);
  return bitmap;
}
