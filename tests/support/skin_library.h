// The skin library as a host sees it, the same in both builds: on Windows
// brevane.dll loaded with LoadLibrary and its exports found by name;
// natively the library's code over the resources compiled from its script.
#ifndef TESTS_SUPPORT_SKIN_LIBRARY_H
#define TESTS_SUPPORT_SKIN_LIBRARY_H

#include <string>

#include "platform/platform.h"

struct SkinLibrary {
  HMODULE module;
  DWORD(WINAPI *GetMarksCount)(DWORD id);
  HBITMAP(WINAPI *GetPNGSkin)(HWND window, DWORD id);
  RECT *(WINAPI *GetRectangle)(DWORD id, RECT *rect);
};

// Loaded once, kept for the whole test program; module is null when the
// library could not be loaded.
const SkinLibrary &TheSkinLibrary();

// The module that holds the fixture resources of tests/fixtures.
HMODULE FixtureModule();

// Points the skin code's ModuleInstance at another module for one scope, so
// the exports can be run over fixture resources.
struct ScopedModuleInstance {
  explicit ScopedModuleInstance(HMODULE module);
  ~ScopedModuleInstance();
  HINSTANCE saved;
};

#ifdef _WIN32
// Path of a file that lies beside the test program (the built DLLs do).
std::string BesideTestProgram(const char *fileName);
#endif

#endif  // TESTS_SUPPORT_SKIN_LIBRARY_H
