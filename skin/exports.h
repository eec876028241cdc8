// The skin library's entry point, its exports and its own module handle.
#ifndef SKIN_EXPORTS_H
#define SKIN_EXPORTS_H

#include "platform/platform.h"

// The library's own module: every resource lookup is made in it. Written
// once at process attach, read by every export.
extern HINSTANCE ModuleInstance;

extern "C" {
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
DWORD WINAPI GetMarksCount(DWORD id);
HBITMAP WINAPI GetPNGSkin(HWND window, DWORD id);
RECT *WINAPI GetRectangle(DWORD id, RECT *rect);
}

#endif  // SKIN_EXPORTS_H
