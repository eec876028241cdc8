#include "tools/skintool/file_io.h"

#include <cstdio>

bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool WriteWholeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = fclose(file) == 0 && ok;
  if (!ok) remove(path.c_str());
  return ok;
}
