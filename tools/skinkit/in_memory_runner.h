// The runner of the native and wasm builds: a library's resources loaded as
// the platform layer's module in memory and served by the skin code linked
// into the program. No code of the library runs, so nothing needs guarding.
#ifndef TOOLS_SKINKIT_IN_MEMORY_RUNNER_H
#define TOOLS_SKINKIT_IN_MEMORY_RUNNER_H

#include "tools/skinkit/library.h"

extern const LibraryRunner kInMemoryRunner;

#endif  // TOOLS_SKINKIT_IN_MEMORY_RUNNER_H
