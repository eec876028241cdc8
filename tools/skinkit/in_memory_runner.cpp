#include "tools/skinkit/in_memory_runner.h"

#include "platform/platform_testing.h"
#include "skin/exports.h"

namespace {

HMODULE Module(void *code) { return static_cast<HMODULE>(code); }

// The linked-in exports read ModuleInstance; point it at this library for
// one call, as its process attach would, and put back what was there.
struct AttachedTo {
  explicit AttachedTo(HMODULE module) : saved(ModuleInstance) { DllMain(module, DLL_PROCESS_ATTACH, nullptr); }
  ~AttachedTo() { ModuleInstance = saved; }
  HINSTANCE saved;
};

bool Load(const Library &library, void *&code, std::string &error) {
  HMODULE module = PlatformLoadModuleFromMemory(library.bytes.data(), library.bytes.size());
  if (!module) {
    error = library.path + ": its resources do not load";
    return false;
  }
  code = module;
  return true;
}

// The skin code linked in serves any module's resources.
bool HasSkinExports(void *) { return true; }

bool CallGetPngSkin(void *code, DWORD id, HBITMAP &bitmap, std::string &) {
  AttachedTo attached(Module(code));
  bitmap = GetPNGSkin(nullptr, id);
  return true;
}

bool CallGetRectangle(void *code, DWORD id, RECT &rect, std::string &) {
  AttachedTo attached(Module(code));
  GetRectangle(id, &rect);
  return true;
}

void Release(void *code) { PlatformFreeModule(Module(code)); }

}  // namespace

const LibraryRunner kInMemoryRunner = {Load, HasSkinExports, CallGetPngSkin, CallGetRectangle, Release, false};
