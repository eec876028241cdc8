// A library read from a file for the commands that look at one.
#ifndef TOOLS_SKINTOOL_LIBRARY_FILE_H
#define TOOLS_SKINTOOL_LIBRARY_FILE_H

#include <cstddef>
#include <string>

#include "tools/skinkit/library.h"

// Far beyond any skin or emoticon library; a larger file is refused before
// it is all read.
const size_t kLibraryFileLimit = 64u << 20;

// Reads and parses `path`; false with `error` set when the file is missing
// or is neither a PE image nor a .res file.
bool OpenLibraryFile(const std::string &path, Library &library, std::string &error);

#endif  // TOOLS_SKINTOOL_LIBRARY_FILE_H
