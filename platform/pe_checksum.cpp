// The PE checksum, in a file of its own: the fuzz build leaves its loop
// out of comparison tracing, which took most of the time of every input.
#include "platform/pe_write.h"

uint32_t PeComputeChecksum(const uint8_t *bytes, size_t size, size_t checksumOffset) {
  // The words before the field and after it, summed in 64 bits and folded
  // once at the end: the end-around carry makes that the same sum, and the
  // loops carry no test per word (a fuzzer traces every comparison).
  size_t skipFrom = (checksumOffset + 1) & ~size_t(1);
  if (skipFrom > size) skipFrom = size;
  size_t skipTo = size - skipFrom < 4 ? size : skipFrom + 4;
  uint64_t sum = 0;
  auto add = [&](size_t from, size_t to) {
    size_t i = from;
    for (; to - i >= 2; i += 2) sum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8;
    if (i < to) sum += bytes[i];
  };
  add(0, skipFrom);
  add(skipTo, size);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint32_t(sum + size);
}
