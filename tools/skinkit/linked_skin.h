// The skin code linked into the program serving a module's resources: our
// own GetPNGSkin and GetRectangle, never the library's. A runner that loads
// a library's resources as data (in memory natively, as a data file on
// Windows) calls its exports through these.
#ifndef TOOLS_SKINKIT_LINKED_SKIN_H
#define TOOLS_SKINKIT_LINKED_SKIN_H

#include "platform/platform.h"
#include "tools/skinkit/library.h"

// `code` is the module whose resources are read.
bool LinkedSkinHasExports(void *code);
bool LinkedGetPngSkin(void *code, DWORD id, HBITMAP &bitmap, CodeFault &failure);
bool LinkedGetRectangle(void *code, DWORD id, RECT &rect, CodeFault &failure);
bool LinkedGetMarksCount(void *code, DWORD id, DWORD &count, CodeFault &failure);

#endif  // TOOLS_SKINKIT_LINKED_SKIN_H
