// skintool unpack SKIN.dll DIR.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/skinkit/pack.h"
#include "tools/skintool/commands.h"

int RunUnpack(int argc, char **argv) {
  if (argc != 2 || !*argv[0] || !*argv[1] || argv[0][0] == '-' || argv[1][0] == '-') return PrintUsage("unpack");
  std::vector<std::string> problems;
  if (!UnpackSkin(argv[0], argv[1], problems)) {
    for (const std::string &p : problems) fprintf(stderr, "skintool: %s\n", p.c_str());
    return 1;
  }
  printf("%s: the four images and skin.ini written\n", argv[1]);
  return 0;
}
