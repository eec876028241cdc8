// The decodes bench/wasm_count.js counts, as a wasm32 reactor built with
// the skin studio's toolchain and flags: the page calls into this very
// decoder, so its figures are the ones the page pays. The script hands
// over an image's bytes and its IDAT data joined (count_alloc,
// count_load), then has count_run decode it with one of the decoders
// count_decoder_name lists, warm once before its counter is read. With
// zlib's sources (BREVANE_WASM_ZLIB_DIR) zlib's uncompress runs beside
// ours, built the same way, over the joined IDAT data.
#include <stdint.h>
#include <stdlib.h>

#include "platform/platform_testing.h"
#include "png/png_decoder.h"
#include "skin/exports.h"

#ifdef WASM_COUNT_ZLIB
#include <zlib.h>
#endif

#define COUNT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

enum CountDecoder : uint32_t {
  COUNT_OURS,          // GetPNGSkin on an RCDATA resource, as natively
  COUNT_INFLATE_OURS,  // PngDecode alone on the same resource
  COUNT_ZLIB,          // zlib's uncompress on the joined IDAT data
};

// The decoders built in, in the order of the report's columns.
const struct {
  const char *name;
  CountDecoder decoder;
} kCountDecoders[] = {
    {"ours", COUNT_OURS},
    {"inflate-ours", COUNT_INFLATE_OURS},
#ifdef WASM_COUNT_ZLIB
    {"zlib", COUNT_ZLIB},
#endif
};
const uint32_t kCountDecoderTotal = sizeof kCountDecoders / sizeof kCountDecoders[0];

const DWORD kImageId = 1;

struct CountImage {
  HMODULE module;
  const uint8_t *zlib;  // the IDAT data joined
  uint32_t zlibSize;
  uint8_t *raw;         // room for the inflated data
  uint32_t rawSize;
};
CountImage image;

bool DecodeOnce(CountDecoder decoder) {
  if (decoder == COUNT_OURS) {
    HBITMAP bitmap = GetPNGSkin(nullptr, kImageId);
    if (bitmap == nullptr) return false;
    DeleteObject(bitmap);
    return true;
  }
#ifdef WASM_COUNT_ZLIB
  if (decoder == COUNT_ZLIB) {
    uLongf size = image.rawSize;
    return uncompress(image.raw, &size, image.zlib, image.zlibSize) == Z_OK &&
           size == image.rawSize;
  }
#endif
  PngDecoder png;
  PngInit(&png);
  PngAttachResource(&png, image.module, MAKEINTRESOURCEA(kImageId));
  const DWORD ok = PngDecode(&png);
  PngRelease(&png);
  return ok != 0;
}

}  // namespace

// A block for the image's bytes, or null.
COUNT_EXPORT("count_alloc") void *CountAlloc(uint32_t size) { return malloc(size); }

// The name of decoder `index` (as count_run takes it), or null past the
// last one built in.
COUNT_EXPORT("count_decoder_name") const char *CountDecoderName(uint32_t index) {
  return index < kCountDecoderTotal ? kCountDecoders[index].name : nullptr;
}

// Makes the image at `png` the module's one resource (copied) and takes
// its IDAT data joined at `zlib` (kept, not copied), with room for its
// inflated bytes; 1 on success.
COUNT_EXPORT("count_load") uint32_t CountLoad(const uint8_t *png, uint32_t size,
                                             const uint8_t *zlib, uint32_t zlibSize) {
  if (image.module != nullptr) return 0;  // one image per instance
  image.module = PlatformCreateModule();
  if (image.module == nullptr ||
      !PlatformAddResource(image.module, RT_RCDATA, MAKEINTRESOURCEA(kImageId), 0, png, size))
    return 0;
  ModuleInstance = image.module;
  PngDecoder decoder;
  PngInit(&decoder);
  PngAttachResource(&decoder, image.module, MAKEINTRESOURCEA(kImageId));
  const DWORD ok = PngDecode(&decoder);
  image.rawSize = decoder.rawSize;
  PngRelease(&decoder);
  image.raw = static_cast<uint8_t *>(malloc(image.rawSize));
  image.zlib = zlib;
  image.zlibSize = zlibSize;
  return ok && image.raw != nullptr;
}

// Decodes that image `times` times with decoder `index`
// (count_decoder_name); 1 when every decode succeeded.
COUNT_EXPORT("count_run") uint32_t CountRun(uint32_t index, uint32_t times) {
  if (image.module == nullptr || index >= kCountDecoderTotal) return 0;
  for (uint32_t i = 0; i < times; ++i)
    if (!DecodeOnce(kCountDecoders[index].decoder)) return 0;
  return 1;
}
