#include "tools/skinkit/linked_skin.h"

#include "skin/exports.h"

namespace {

// The linked-in exports read ModuleInstance; point it at this module for
// one call, as its process attach would, and put back what was there.
struct AttachedTo {
  explicit AttachedTo(void *code) : saved(ModuleInstance) {
    DllMain(static_cast<HINSTANCE>(code), DLL_PROCESS_ATTACH, nullptr);
  }
  ~AttachedTo() { ModuleInstance = saved; }
  HINSTANCE saved;
};

}  // namespace

bool LinkedSkinHasExports(void *) { return true; }

bool LinkedGetPngSkin(void *code, DWORD id, HBITMAP &bitmap, CodeFault &) {
  AttachedTo attached(code);
  bitmap = GetPNGSkin(nullptr, id);
  return true;
}

bool LinkedGetRectangle(void *code, DWORD id, RECT &rect, CodeFault &) {
  AttachedTo attached(code);
  GetRectangle(id, &rect);
  return true;
}

bool LinkedGetMarksCount(void *code, DWORD id, DWORD &count, CodeFault &) {
  AttachedTo attached(code);
  count = GetMarksCount(id);
  return true;
}
