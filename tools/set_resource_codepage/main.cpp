// Post-link step: the resource compiler leaves 0 in the code page field of
// every resource data entry; this sets the value the skin's contract names.
//   set_resource_codepage FILE.dll CODEPAGE
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/pe_image.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: set_resource_codepage FILE.dll CODEPAGE\n");
    return 2;
  }
  unsigned long codePage = strtoul(argv[2], nullptr, 0);
  FILE *file = fopen(argv[1], "r+b");
  if (!file) {
    fprintf(stderr, "set_resource_codepage: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  int c;
  while ((c = fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  if (!image.valid) {
    fprintf(stderr, "set_resource_codepage: %s: %s\n", argv[1], image.error.c_str());
    fclose(file);
    return 1;
  }
  for (const PeResource &r : image.resources) {
    uint8_t field[4] = {uint8_t(codePage), uint8_t(codePage >> 8), uint8_t(codePage >> 16),
                        uint8_t(codePage >> 24)};
    if (fseek(file, long(r.entryOffset + kPeDataEntryCodePageOffset), SEEK_SET) != 0 ||
        fwrite(field, 1, 4, file) != 4) {
      fprintf(stderr, "set_resource_codepage: cannot write %s\n", argv[1]);
      fclose(file);
      return 1;
    }
  }
  fclose(file);
  return 0;
}
