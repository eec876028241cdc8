// What the PE and skin-folder fuzz targets share, and the tests that run
// their regressions: a scratch folder of the process's own, the commands
// run with their output thrown away, and the oracles every written library
// must pass. An oracle returns what it found wrong, empty when nothing.
#ifndef FUZZ_LIBRARY_ORACLE_H
#define FUZZ_LIBRARY_ORACLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe_write.h"

// A folder under $TMPDIR (or /tmp) made once per process, removed at its
// exit.
const std::string &ScratchFolder();
// Runs a skintool command with standard output sent nowhere from then on;
// aborts unless it exits with 0, 1 or 2. Returns the status.
int RunQuietly(int (*command)(int, char **), std::vector<std::string> args);
// Aborts with `what` on standard error.
[[noreturn]] void Finding(const std::string &what);

// A library the writer made: it parses, its checksum is true, and it holds
// exactly `expected`.
std::string WrittenLibraryProblem(const std::vector<uint8_t> &bytes, const std::vector<PeResourceData> &expected);
// The reader and the writer over any bytes: a refusal, and only a
// refusal, carries its fault; where the writer replaces the resources with a small
// fixed set, the result passes WrittenLibraryProblem, and where it refuses
// it writes nothing; the code page step sets every code page and keeps the
// checksum true, or refuses a damaged image and leaves its bytes alone.
std::string WriterProblem(const std::vector<uint8_t> &bytes);

#endif  // FUZZ_LIBRARY_ORACLE_H
