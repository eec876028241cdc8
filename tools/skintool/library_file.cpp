/*
 * Joins the size-limited read to the parser: a failed read is reported here with path and reason,
 * the rest by OpenLibraryBytes.
 */
#include "tools/skintool/library_file.h"

#include <vector>

#include "tools/skintool/file_io.h"

bool OpenLibraryFile(const std::string &path, Library &library, std::string &error) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(path, bytes, &reason, kLibraryFileLimit)) {
    error = path + ": cannot read the file: " + reason;
    return false;
  }
  return OpenLibraryBytes(path, std::move(bytes), library, error);
}
