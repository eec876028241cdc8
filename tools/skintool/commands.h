// The subcommands of skintool. Each takes the arguments after its own name
// and returns the process exit status: 0 success, 1 failure, 2 bad usage.
#ifndef TOOLS_SKINTOOL_COMMANDS_H
#define TOOLS_SKINTOOL_COMMANDS_H

#include <cstddef>
#include <string>

struct SkintoolCommand {
  const char *name;
  const char *usage;  // the arguments, for the usage line
  int (*run)(int argc, char **argv);
};

int RunDecode(int argc, char **argv);
int RunInfo(int argc, char **argv);
int RunCheck(int argc, char **argv);
int RunPreview(int argc, char **argv);
int RunSheet(int argc, char **argv);
int RunPack(int argc, char **argv);
int RunUnpack(int argc, char **argv);

// The table of all commands, in the order the usage lists them.
const SkintoolCommand *SkintoolCommands(size_t &count);

// LIB -o OUT.png [--scale N] [--overlay]: the arguments of the commands
// that render a library into a PNG file. False on anything else, --overlay
// included where the command has none.
struct RenderArguments {
  std::string input, output;
  int scale = 1;  // 1 to 16
  bool overlay = false;
};
bool ParseRenderArguments(int argc, char **argv, bool acceptOverlay, RenderArguments &arguments);

// Prints "usage: skintool NAME USAGE" for one command to standard error and
// returns 2, the status of bad arguments.
int PrintUsage(const char *name);

#endif  // TOOLS_SKINTOOL_COMMANDS_H
