#include "tools/studio/studio_memory.h"

#include <cstdlib>
#include <new>
#include <string>

// Without exceptions the C++ library's operator new gives back null when
// memory runs out, and a container then writes through it: with the stack
// first in memory, over the stack. Here it stops the module at once
// instead, before anything is overwritten; the page then starts a fresh
// instance. Calls bound their work first (the contract's read limits, the
// blocks' sizes) so that a sound call never gets here.
void *operator new(size_t size) {
  void *p = malloc(size ? size : 1);
  if (!p) __builtin_trap();
  return p;
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

// Measured on the commands with inputs of 8 and 32 MB, no call needs more
// than its inputs' size again beyond the inputs themselves; a little more
// is asked for the rest.
const size_t kWorkMargin = size_t(4) << 20;

// Through a volatile, so that the compiler cannot drop an allocation
// nothing uses and take it as done.
bool HasRoom(size_t bytes) {
  static void *volatile probe;
  probe = malloc(bytes);
  void *room = probe;
  probe = nullptr;
  free(room);
  return room != nullptr;
}

// Found before the work starts: running out of memory halfway would stop
// the module.
bool Reserve(size_t inputBytes, FindingList &failure) {
  size_t want = inputBytes + inputBytes / 4 + kWorkMargin;
  if (HasRoom(want)) return true;
  failure.push_back(PlainFinding(Rule::kMemory, "out of memory: the work needs about " +
                                                    std::to_string(want >> 20) + " MB more than the studio has left"));
  return false;
}
