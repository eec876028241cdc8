#ifndef TOOLS_SKINTOOL_FILE_IO_H
#define TOOLS_SKINTOOL_FILE_IO_H

#include <string>
#include <vector>

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes);
// Writes a whole file; false when it cannot be created or written.
bool WriteWholeFile(const std::string &path, const std::vector<unsigned char> &bytes);

#endif  // TOOLS_SKINTOOL_FILE_IO_H
