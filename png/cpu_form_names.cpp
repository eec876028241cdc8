// The forms' names, for the tests and tools that report which form ran; the
// DLL has no use for them.
#include "png/cpu_features.h"

const char *PngFormName(DWORD form) {
  static const char *const kNames[] = {"scalar", "SSE2", "SIMD128"};
  return form < sizeof kNames / sizeof kNames[0] ? kNames[form] : "unknown";
}
