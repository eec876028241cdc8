// The process heap for the native build: malloc underneath, with a count
// of outstanding blocks and hooks that make a chosen allocation fail.
#include <atomic>
#include <cstdlib>

#include "platform/platform_testing.h"

namespace {

std::atomic<unsigned> allocationsAttempted{0};
std::atomic<unsigned> failAt{0};  // absolute attempt number that fails; 0: none
std::atomic<unsigned> outstandingBlocks{0};
std::atomic<size_t> allocationLimit{0};
int processHeap;  // its address is the heap handle

}  // namespace

HANDLE GetProcessHeap(void) { return &processHeap; }

LPVOID HeapAlloc(HANDLE heap, DWORD, SIZE_T bytes) {
  if (heap != &processHeap) return nullptr;
  unsigned attempt = ++allocationsAttempted;
  if (attempt == failAt.load()) return nullptr;
  size_t limit = allocationLimit.load();
  if (limit != 0 && bytes > limit) return nullptr;
  // A zero-byte request still gets a distinct block, as on Windows.
  void *block = malloc(bytes ? bytes : 1);
  if (block) ++outstandingBlocks;
  return block;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (heap != &processHeap) return FALSE;
  if (!block) return TRUE;
  --outstandingBlocks;
  free(block);
  return TRUE;
}

void PlatformFailAllocationAt(unsigned n) {
  failAt = n == 0 ? 0 : allocationsAttempted.load() + n;
}
void PlatformSetAllocationLimit(size_t bytes) { allocationLimit = bytes; }
unsigned PlatformAllocationCount(void) { return allocationsAttempted.load(); }
unsigned PlatformOutstandingBlocks(void) { return outstandingBlocks.load(); }
