/*
 * Turns a library's bytes into a platform module and fills a runner table around it; the handle
 * Load stores in `code` is what the linked skin functions read from until Release frees it.
 */
#include "tools/skinkit/in_memory_runner.h"

#include "platform/platform_testing.h"
#include "tools/skinkit/linked_skin.h"

namespace {

bool Load(const Library &library, void *&code, CodeFault &fault) {
  HMODULE module = PlatformLoadModuleFromMemory(library.bytes.data(), library.bytes.size());
  if (!module) {
    fault = {Rule::kLoads, "its resources do not load"};
    return false;
  }
  code = module;
  return true;
}

void Release(void *code) { PlatformFreeModule(static_cast<HMODULE>(code)); }

}  // namespace

const LibraryRunner kInMemoryRunner = {Load,    LinkedSkinHasExports, LinkedGetPngSkin, LinkedGetRectangle,
                                       LinkedGetMarksCount, Release, false, nullptr};
