// The studio module's memory: running out stops the module at once, and a
// call asks for its room before its work starts.
#ifndef TOOLS_STUDIO_STUDIO_MEMORY_H
#define TOOLS_STUDIO_STUDIO_MEMORY_H

#include <cstddef>

#include "tools/skinkit/finding.h"

// Room kept beyond a call's inputs for the rest of its work, and for the
// finding that says there is none.
extern const size_t kWorkMargin;

// Whether `bytes` more can be had now.
bool HasRoom(size_t bytes);
// Whether there is room for a call over `inputBytes` of inputs; false with
// a kMemory finding added to `failure`.
bool Reserve(size_t inputBytes, FindingList &failure);

#endif  // TOOLS_STUDIO_STUDIO_MEMORY_H
