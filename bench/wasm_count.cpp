// The decodes bench/wasm_count.js counts, as a wasm32 reactor built with
// the skin studio's toolchain and flags: the page calls into this very
// decoder, so its figures are the ones the page pays. The script hands
// over an image's bytes (count_alloc, count_load), then has count_run
// decode it, warm once before its counter is read. With zlib's sources
// (BREVANE_WASM_ZLIB_DIR) zlib's uncompress runs beside ours, built the
// same way, over the image's IDAT data joined.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform_testing.h"
#include "png/png_decoder.h"
#include "skin/exports.h"

#ifdef WASM_COUNT_ZLIB
#include <zlib.h>
#endif

#define COUNT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

enum CountDecoder : uint32_t {
  COUNT_OURS = 0,          // GetPNGSkin on an RCDATA resource, as natively
  COUNT_INFLATE_OURS = 1,  // PngDecode alone on the same resource
  COUNT_ZLIB = 2,          // zlib's uncompress on the joined IDAT data
};

const DWORD kImageId = 1;

struct CountImage {
  HMODULE module;
  uint8_t *zlib;  // the IDAT data joined
  uint32_t zlibSize;
  uint8_t *raw;   // room for the inflated data
  uint32_t rawSize;
};
CountImage image;

uint32_t Big32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The IDAT data of the (well-formed) bench image joined, for zlib.
bool JoinIdat(const uint8_t *png, uint32_t size) {
  image.zlib = static_cast<uint8_t *>(malloc(size));
  image.zlibSize = 0;
  if (image.zlib == nullptr) return false;
  for (uint32_t at = 8; at + 12 <= size;) {
    const uint32_t length = Big32(png + at);
    if (length > size - at - 12) return false;
    if (memcmp(png + at + 4, "IDAT", 4) == 0) {
      memcpy(image.zlib + image.zlibSize, png + at + 8, length);
      image.zlibSize += length;
    }
    at += 12 + length;
  }
  return true;
}

bool DecodeOnce(uint32_t decoder) {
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

// Makes the image at `png` the module's one resource (copied), with its
// IDAT data joined and room for its inflated bytes; 1 on success.
COUNT_EXPORT("count_load") uint32_t CountLoad(const uint8_t *png, uint32_t size) {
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
  return ok && image.raw != nullptr && JoinIdat(png, size);
}

// Decodes that image `times` times with `decoder` (CountDecoder); 1 when
// every decode succeeded, 0 also for a decoder not built in.
COUNT_EXPORT("count_run") uint32_t CountRun(uint32_t decoder, uint32_t times) {
  if (image.module == nullptr) return 0;
#ifndef WASM_COUNT_ZLIB
  if (decoder == COUNT_ZLIB) return 0;
#endif
  if (decoder > COUNT_ZLIB) return 0;
  for (uint32_t i = 0; i < times; ++i)
    if (!DecodeOnce(decoder)) return 0;
  return 1;
}

// Whether zlib's uncompress is built in (COUNT_ZLIB).
COUNT_EXPORT("count_has_zlib") uint32_t CountHasZlib() {
#ifdef WASM_COUNT_ZLIB
  return 1;
#else
  return 0;
#endif
}
