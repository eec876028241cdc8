// The subcommands of skintool. Each takes the arguments after its own name
// and returns the process exit status: 0 success, 1 failure, 2 bad usage.
#ifndef TOOLS_SKINTOOL_COMMANDS_H
#define TOOLS_SKINTOOL_COMMANDS_H

struct SkintoolCommand {
  const char *name;
  const char *usage;  // the arguments, for the usage line
  int (*run)(int argc, char **argv);
};

int RunDecode(int argc, char **argv);

// Prints "usage: skintool NAME USAGE" for one command to standard error and
// returns 2, the status of bad arguments.
int PrintUsage(const char *name);

#endif  // TOOLS_SKINTOOL_COMMANDS_H
