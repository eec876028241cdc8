// The decoder's only source of memory: the process heap, blocks not cleared.
#include "png/png_decoder.h"

#ifndef _WIN32
#include <cstring>
#endif

void *MemAlloc(DWORD size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void MemFree(void *block) { HeapFree(GetProcessHeap(), 0, block); }

void MemZero(void *start, DWORD size) {
#ifdef _WIN32
  // volatile keeps the compiler from turning the loop into a call to memset,
  // which the freestanding DLL supplies itself with this very loop.
  volatile BYTE *p = static_cast<BYTE *>(start);
  for (DWORD i = 0; i < size; ++i) p[i] = 0;
#else
  // Natively the C library is there, and a byte loop under the sanitizers
  // and the fuzzer's tracing costs more than the rest of a small decode.
  memset(start, 0, size);
#endif
}
