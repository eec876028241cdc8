// The command table: names, usage lines, entry points. Kept out of main.cpp
// so that the tests run the very commands the executable runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/skintool/commands.h"

namespace {
// Each entry ties a name and its usage text to the function that runs it; PrintUsage looks names
// up here too.
const SkintoolCommand kCommands[] = {
    {"decode", "IN.png OUT.bmp [--format 0xHEX] [--mode section|device] [--max-pixels N]", RunDecode},
    {"info", "LIB.dll", RunInfo},
    {"check", "LIB.dll [--no-run]", RunCheck},
    {"preview", "SKIN.dll|DIR -o NOTE.png [--scale N] [--overlay]", RunPreview},
    {"sheet", "EMOTICONS.dll -o SHEET.png [--scale N]", RunSheet},
    {"unpack", "LIB.dll DIR [--force]", RunUnpack},
    {"pack", "DIR -o LIB.dll [--template LIB.dll]", RunPack},
};
}  // namespace

const SkintoolCommand *SkintoolCommands(size_t &count) {
  count = sizeof kCommands / sizeof kCommands[0];
  return kCommands;
}

// A name not in the table prints nothing, yet the status is still 2.
int PrintUsage(const char *name) {
  for (const SkintoolCommand &c : kCommands)
    if (strcmp(c.name, name) == 0) fprintf(stderr, "usage: skintool %s %s\n", c.name, c.usage);
  return 2;
}

// Options and the input may come in any order, and a repeated option takes its last value. On
// false, `arguments` may already be partly filled.
bool ParseRenderArguments(int argc, char **argv, bool acceptOverlay, RenderArguments &arguments) {
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // An "-o" with nothing after it fails this test and is refused below as an unknown option.
    if (arg == "-o" && i + 1 < argc) {
      arguments.output = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      char *end = nullptr;
      long scale = strtol(argv[++i], &end, 10);
      // Refuses an empty text and trailing characters such as "4x"; a number too large for long is
      // clamped by strtol and fails the upper bound.
      if (!*argv[i] || *end || scale < 1 || scale > 16) return false;
      arguments.scale = int(scale);
    } else if (arg == "--overlay" && acceptOverlay) {
      arguments.overlay = true;
    } else if (arg.empty() || arg[0] == '-' || !arguments.input.empty()) {
      // Reached by an empty argument, an unknown option or a second input.
      return false;
    } else {
      arguments.input = arg;
    }
  }
  return !arguments.input.empty() && !arguments.output.empty();
}
