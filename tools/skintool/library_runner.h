// The LibraryRunner skintool gives skinkit. On Windows a library's code is
// code from anywhere: skintool.exe runs it in a process of its own (itself,
// started with a hidden sub-command), with a time limit on every step and
// no system dialog, so that a crash or a hang becomes a finding naming the
// export and what happened. Natively the platform layer's in-memory module
// serves, and no code of the library runs at all.
#ifndef TOOLS_SKINTOOL_LIBRARY_RUNNER_H
#define TOOLS_SKINTOOL_LIBRARY_RUNNER_H

#include "tools/skinkit/library.h"

const LibraryRunner &SkintoolLibraryRunner();
// Our own skin code over the library's resources and nothing of the
// library's code, on Windows too: check --no-run. Natively the same runner.
const LibraryRunner &SkintoolDataRunner();

// The guarded process's side: true when `argv` (after the program's name)
// is the hidden sub-command, with the process's exit status in `status`.
bool ServesLibraryCode(int argc, char **argv, int &status);

#endif  // TOOLS_SKINTOOL_LIBRARY_RUNNER_H
