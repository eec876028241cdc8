#include "tools/skintool/file_io.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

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

bool MakeDirectory(const std::string &path) {
#ifdef _WIN32
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
  if (mkdir(path.c_str(), 0777) == 0) return true;
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

bool MoveFileOver(const std::string &from, const std::string &to) {
#ifdef _WIN32
  // rename() on Windows refuses to replace an existing file.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::string JoinPath(const std::string &folder, const std::string &file) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + file;
  return folder + "/" + file;
}
