// Controls of the native platform layer for tests, tools and fuzzing:
// modules made from .res or PE files or in memory, fault injection in the
// heap and in GDI, and counts of what is still outstanding.
#ifndef PLATFORM_PLATFORM_TESTING_H
#define PLATFORM_PLATFORM_TESTING_H

#include "platform/platform.h"

#ifndef _WIN32

// Modules. A module loaded from a file keeps its own copy of the bytes;
// resource data stays valid until PlatformFreeModule.
HMODULE PlatformLoadModule(const char *path);            // .res or PE file; null on failure
HMODULE PlatformLoadModuleFromMemory(const void *bytes, size_t size);
HMODULE PlatformCreateModule(void);                      // empty, for hand-made resources
// Adds a resource whose bytes are copied; type and name are integer ids
// (MAKEINTRESOURCE) or strings. False when the module cannot take it.
bool PlatformAddResource(HMODULE module, LPCSTR type, LPCSTR name, WORD language,
                         const void *bytes, size_t size);
void PlatformFreeModule(HMODULE module);

// Heap. Allocation number `n` (1 = the next one) fails; 0 disarms.
void PlatformFailAllocationAt(unsigned n);
// Requests above this many bytes fail (0: no limit).
void PlatformSetAllocationLimit(size_t bytes);
unsigned PlatformAllocationCount(void);   // allocations attempted since start
unsigned PlatformOutstandingBlocks(void);

// GDI. Bitmap creation number `n` (1 = the next one) fails; 0 disarms.
void PlatformFailBitmapAt(unsigned n);
// The byte every new DIB section's memory is set to, so that a pixel the
// decoder never wrote shows; -1 (the default) gives zeros, as Windows does.
// For tests alone: the tools and the studio's module leave it off.
void PlatformFillNewSections(int value);
unsigned PlatformOutstandingDCs(void);
unsigned PlatformOutstandingObjects(void);

#endif  // !_WIN32
#endif  // PLATFORM_PLATFORM_TESTING_H
