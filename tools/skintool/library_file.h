// A library read from a file for the commands that look at one.
#ifndef TOOLS_SKINTOOL_LIBRARY_FILE_H
#define TOOLS_SKINTOOL_LIBRARY_FILE_H

#include <cstddef>
#include <string>

#include "tools/skinkit/contract.h"
#include "tools/skinkit/library.h"

// A file past the contract's kLibraryFileLimit is refused before it is all
// read.

// Reads and parses `path`; false with `error` set when the file is missing
// or is neither a PE image nor a .res file.
bool OpenLibraryFile(const std::string &path, Library &library, std::string &error);

#endif  // TOOLS_SKINTOOL_LIBRARY_FILE_H
