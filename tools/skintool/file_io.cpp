#include "tools/skintool/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {
// The C library's text for errno, which both targets set on a failed
// fopen, fread or fwrite. Called right after the failing call.
bool FailWithReason(std::string *reason) {
  if (reason) *reason = errno ? strerror(errno) : "unknown error";
  return false;
}
}  // namespace

bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes, std::string *reason) {
  errno = 0;
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return FailWithReason(reason);
  bytes.clear();
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  if (ferror(file)) {
    FailWithReason(reason);
    fclose(file);
    return false;
  }
  fclose(file);
  return true;
}

bool WriteWholeFile(const std::string &path, const std::vector<unsigned char> &bytes, std::string *reason) {
  errno = 0;
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return FailWithReason(reason);
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!ok) FailWithReason(reason);
  if (fclose(file) != 0 && ok) ok = FailWithReason(reason);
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
