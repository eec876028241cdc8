// Post-link step: the resource compiler leaves 0 in the code page field of
// every resource data entry; this sets the value the skin's contract names
// and recomputes the checksum, which the change would otherwise make stale.
//   set_resource_codepage FILE.dll CODEPAGE
// Exits 0 when done, 1 when the file cannot be read, changed or written,
// 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pe_write.h"

namespace {

// Code page identifiers are 16-bit numbers written in decimal (1252,
// 65001); anything else, text, signs, spaces and trailing characters
// included, is a mistake rather than a 0. Decimal only, so that 01252 is
// not read as octal 682.
bool ParseCodePage(const char *text, uint32_t &codePage) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  if (errno || *end || value > 0xFFFF) return false;
  codePage = uint32_t(value);
  return true;
}

bool ReadAll(const char *path, std::vector<uint8_t> &bytes) {
  FILE *file = fopen(path, "rb");
  if (!file) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// A new file of a unique name beside `path` (".NAME.PID-N.tmp"), created
// exclusively so that no file of the user's is truncated or removed.
FILE *CreateTemporaryBeside(const std::string &path, std::string &temporary, int &reason) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (unsigned serial = 0; serial < 1000; ++serial) {
    temporary = dir + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(serial) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      FILE *file = fdopen(fd, "wb");
      if (file) return file;
      reason = errno;
      close(fd);
      remove(temporary.c_str());
      return nullptr;
    }
    if (errno != EEXIST) break;
  }
  reason = errno;
  return nullptr;
}

int Run(int argc, char **argv) {
  uint32_t codePage = 0;
  if (argc != 3 || !ParseCodePage(argv[2], codePage)) {
    fprintf(stderr, "usage: set_resource_codepage FILE.dll CODEPAGE (a number from 0 to 65535)\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!ReadAll(argv[1], bytes)) {
    fprintf(stderr, "set_resource_codepage: cannot read %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  std::string error;
  if (!PeSetResourceCodePage(bytes, codePage, error)) {
    fprintf(stderr, "set_resource_codepage: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Written beside the file and renamed over it, so that a failure leaves
  // the file as it was; the copy takes the file's mode (a linked DLL is
  // executable).
  struct stat status;
  if (stat(argv[1], &status) != 0) status.st_mode = 0644;
  std::string temporary;
  int reason = 0;
  FILE *file = CreateTemporaryBeside(argv[1], temporary, reason);
  bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && !written) reason = errno;
  if (written && chmod(temporary.c_str(), status.st_mode & 07777) != 0) written = false, reason = errno;
  if (file && fclose(file) != 0 && written) written = false, reason = errno;
  if (written && rename(temporary.c_str(), argv[1]) != 0) written = false, reason = errno;
  if (!written) {
    if (file) remove(temporary.c_str());
    fprintf(stderr, "set_resource_codepage: cannot write %s: %s\n", argv[1], strerror(reason));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "set_resource_codepage: out of memory\n");
  } catch (const std::exception &e) {
    fprintf(stderr, "set_resource_codepage: %s\n", e.what());
  }
  return 1;
}
