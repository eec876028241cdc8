// skintool: look at, check and preview skin and emoticon libraries, and run
// the decoder on any PNG file.
#include <cstdio>
#include <cstring>

#include "tools/skintool/commands.h"

static const SkintoolCommand kCommands[] = {
    {"decode", "IN.png OUT.bmp [--format 0xHEX] [--mode section|device]", RunDecode},
};

int PrintUsage(const char *name) {
  for (const SkintoolCommand &c : kCommands)
    if (strcmp(c.name, name) == 0) fprintf(stderr, "usage: skintool %s %s\n", c.name, c.usage);
  return 2;
}

static int PrintAllUsage() {
  fprintf(stderr, "usage:\n");
  for (const SkintoolCommand &c : kCommands) fprintf(stderr, "  skintool %s %s\n", c.name, c.usage);
  return 2;
}

int main(int argc, char **argv) {
  if (argc < 2) return PrintAllUsage();
  for (const SkintoolCommand &c : kCommands)
    if (strcmp(c.name, argv[1]) == 0) return c.run(argc - 2, argv + 2);
  fprintf(stderr, "skintool: unknown command '%s'\n", argv[1]);
  return PrintAllUsage();
}
