// The decoder's only source of memory: the process heap, blocks not cleared.
#include "png/png_decoder.h"

void *MemAlloc(DWORD size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void MemFree(void *block) { HeapFree(GetProcessHeap(), 0, block); }

void MemZero(void *start, DWORD size) {
  // volatile keeps the compiler from turning the loop into a call to memset,
  // which the freestanding DLL supplies itself with this very loop.
  volatile BYTE *p = static_cast<BYTE *>(start);
  for (DWORD i = 0; i < size; ++i) p[i] = 0;
}
