// The subcommands of skintool. Each takes the arguments after its own name
// and returns the process exit status: 0 success, 1 failure, 2 bad usage.
#ifndef TOOLS_SKINTOOL_COMMANDS_H
#define TOOLS_SKINTOOL_COMMANDS_H

#include <cstddef>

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

// The table of all commands, in the order the usage lists them.
const SkintoolCommand *SkintoolCommands(size_t &count);

// Prints "usage: skintool NAME USAGE" for one command to standard error and
// returns 2, the status of bad arguments.
int PrintUsage(const char *name);

#endif  // TOOLS_SKINTOOL_COMMANDS_H
