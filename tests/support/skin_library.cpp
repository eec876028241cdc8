/*
 * Fills one table of the skin library's three functions on first use, by export name on Windows
 * and by direct address in native builds. Fixture resources come from a separate module, which a
 * test can make current for a scope by swapping the global ModuleInstance.
 */
#include "tests/support/skin_library.h"

#include "skin/exports.h"

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

#ifdef _WIN32
std::string BesideTestProgram(const char *fileName) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, length);
  size_t slash = full.find_last_of("\\/");
  // Without a separator, slash is npos and slash + 1 wraps to 0, so the result is fileName alone.
  return full.substr(0, slash + 1) + fileName;
}

const SkinLibrary &TheSkinLibrary() {
  static SkinLibrary library = [] {
    SkinLibrary l = {};
    l.module = LoadLibraryA("brevane.dll");
    if (l.module) {
      // GetProcAddress gives null for a missing export, so a non-null module does not prove that
      // the function was found.
      l.GetMarksCount = reinterpret_cast<decltype(l.GetMarksCount)>(
          reinterpret_cast<void *>(GetProcAddress(l.module, "GetMarksCount")));
      l.GetPNGSkin = reinterpret_cast<decltype(l.GetPNGSkin)>(
          reinterpret_cast<void *>(GetProcAddress(l.module, "GetPNGSkin")));
      l.GetRectangle = reinterpret_cast<decltype(l.GetRectangle)>(
          reinterpret_cast<void *>(GetProcAddress(l.module, "GetRectangle")));
    }
    return l;
  }();
  return library;
}

HMODULE FixtureModule() { return GetModuleHandleA(nullptr); }
#else
const SkinLibrary &TheSkinLibrary() {
  static SkinLibrary library = [] {
    SkinLibrary l = {};
    l.module = PlatformLoadModule(BREVANE_RES_PATH);
    l.GetMarksCount = GetMarksCount;
    l.GetPNGSkin = GetPNGSkin;
    l.GetRectangle = GetRectangle;
    return l;
  }();
  // The exports read ModuleInstance, as after the library's process attach.
  DllMain(library.module, DLL_PROCESS_ATTACH, nullptr);
  return library;
}

HMODULE FixtureModule() {
  static HMODULE module = PlatformLoadModule(FIXTURES_RES_PATH);
  return module;
}
#endif

// The old value is saved before the body overwrites the global, so nested scopes unwind correctly
// in reverse order.
ScopedModuleInstance::ScopedModuleInstance(HMODULE module) : saved(ModuleInstance) {
  ModuleInstance = module;
}
ScopedModuleInstance::~ScopedModuleInstance() { ModuleInstance = saved; }
