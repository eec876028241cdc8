#include "tests/support/attach.h"

#ifndef _WIN32
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform_testing.h"
#endif

DWORD AttachPngBytes(PngDecoder *decoder, const Bytes &png) {
#ifndef _WIN32
  // Each call gets a module of its own holding the bytes as RCDATA 1; the
  // modules live to the end of the test program, like a loaded library.
  static std::mutex lock;
  static std::vector<std::unique_ptr<PlatformModule, void (*)(HMODULE)>> modules;
  HMODULE module = PlatformCreateModule();
  PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(1), 0, png.data(), png.size());
  {
    std::lock_guard<std::mutex> hold(lock);
    modules.emplace_back(module, PlatformFreeModule);
  }
  return PngAttachResource(decoder, module, MAKEINTRESOURCEA(1));
#else
  // Resources cannot be added to a running module, so the bytes are
  // attached in place exactly as a found resource would be.
  if (decoder->state != PNG_STATE_EMPTY || decoder->sourceKind != PNG_SRC_NONE) {
    decoder->error = PNG_ERR_BUSY;
    return 0;
  }
  decoder->error = PNG_OK;
  if (png.empty()) {
    decoder->error = PNG_ERR_LOADRESOURCE;
    return 0;
  }
  decoder->source = png.data();
  decoder->cursor = png.data();
  decoder->sourceSize = DWORD(png.size());
  decoder->sourceKind = PNG_SRC_RESOURCE;
  if (!PngParseHeader(decoder)) {
    decoder->sourceKind = PNG_SRC_NONE;
    return 0;
  }
  decoder->state = PNG_STATE_PARSED;
  return 1;
#endif
}

DWORD AttachAndDecode(PngDecoder *decoder, const Bytes &png) {
  PngInit(decoder);
  AttachPngBytes(decoder, png);
  return PngDecode(decoder);
}
