#include "tests/support/attach.h"

#include "tools/skinkit/png_bytes.h"

#ifndef _WIN32
#include <memory>
#ifndef _LIBCPP_HAS_NO_THREADS
#include <mutex>
#endif
#include <vector>

#include "platform/platform_testing.h"
#endif

DWORD AttachPngBytes(PngDecoder *decoder, const Bytes &png) {
#ifndef _WIN32
  // Each call gets a module of its own holding the bytes as RCDATA 1; the
  // modules live to the end of the test program, like a loaded library.
#ifndef _LIBCPP_HAS_NO_THREADS  // wasm32 runs one thread and has no mutex
  static std::mutex lock;
#endif
  static std::vector<std::unique_ptr<PlatformModule, void (*)(HMODULE)>> modules;
  HMODULE module = PlatformCreateModule();
  PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(1), 0, png.data(), png.size());
  {
#ifndef _LIBCPP_HAS_NO_THREADS
    std::lock_guard<std::mutex> hold(lock);
#endif
    modules.emplace_back(module, PlatformFreeModule);
  }
  return PngAttachResource(decoder, module, MAKEINTRESOURCEA(1));
#else
  // Resources cannot be added to a running module, so the bytes are
  // attached in place exactly as a found resource would be.
  return PngAttachBytes(decoder, png.data(), png.size());
#endif
}

DWORD AttachAndDecode(PngDecoder *decoder, const Bytes &png) {
  PngInit(decoder);
  AttachPngBytes(decoder, png);
  return PngDecode(decoder);
}
