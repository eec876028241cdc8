// The DLL links no C runtime, yet the compiler emits calls to memcpy and
// memset for struct copies and clearing loops. This file supplies them; it
// is built with loop-pattern recognition off, or these loops would become
// calls to themselves.
#include <stddef.h>

extern "C" void *memcpy(void *destination, const void *source, size_t count) {
  unsigned char *d = static_cast<unsigned char *>(destination);
  const unsigned char *s = static_cast<const unsigned char *>(source);
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
  return destination;
}

extern "C" void *memset(void *destination, int value, size_t count) {
  unsigned char *d = static_cast<unsigned char *>(destination);
  for (size_t i = 0; i < count; ++i) d[i] = static_cast<unsigned char>(value);
  return destination;
}
