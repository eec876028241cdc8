// Post-link step: the resource compiler leaves 0 in the code page field of
// every resource data entry; this sets the value the skin's contract names
// and recomputes the checksum, which the change would otherwise make stale.
//   set_resource_codepage FILE.dll CODEPAGE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pe_write.h"

namespace {
bool ReadAll(const char *path, std::vector<uint8_t> &bytes) {
  FILE *file = fopen(path, "rb");
  if (!file) return false;
  int c;
  while ((c = fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: set_resource_codepage FILE.dll CODEPAGE\n");
    return 2;
  }
  unsigned long codePage = strtoul(argv[2], nullptr, 0);
  std::vector<uint8_t> bytes;
  if (!ReadAll(argv[1], bytes)) {
    fprintf(stderr, "set_resource_codepage: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string error;
  if (!PeSetResourceCodePage(bytes, uint32_t(codePage), error)) {
    fprintf(stderr, "set_resource_codepage: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Same length as before, so writing in place leaves nothing stale.
  FILE *file = fopen(argv[1], "r+b");
  bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    fprintf(stderr, "set_resource_codepage: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
