// skintool: look at, check and preview skin and emoticon libraries, and run
// the decoder on any PNG file. The commands are listed in commands.cpp.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "tools/skintool/commands.h"
#include "tools/skintool/library_runner.h"

static int PrintAllUsage(const SkintoolCommand *commands, size_t count) {
  fprintf(stderr, "usage:\n");
  for (size_t i = 0; i < count; ++i) fprintf(stderr, "  skintool %s %s\n", commands[i].name, commands[i].usage);
  return 2;
}

static int Run(int argc, char **argv) {
  size_t count;
  const SkintoolCommand *commands = SkintoolCommands(count);
  if (argc < 2) return PrintAllUsage(commands, count);
  int status;
  if (ServesLibraryCode(argc - 1, argv + 1, status)) return status;
  for (size_t i = 0; i < count; ++i)
    if (strcmp(commands[i].name, argv[1]) == 0) return commands[i].run(argc - 2, argv + 2);
  fprintf(stderr, "skintool: unknown command '%s'\n", argv[1]);
  return PrintAllUsage(commands, count);
}

// Whatever a command did not foresee (out of memory on a hostile file
// above all) ends as a refusal with its reason, never as an abort.
int main(int argc, char **argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "skintool: out of memory\n");
  } catch (const std::exception &e) {
    fprintf(stderr, "skintool: %s\n", e.what());
  }
  return 1;
}
