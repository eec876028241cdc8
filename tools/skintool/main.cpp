// skintool: look at, check and preview skin and emoticon libraries, and run
// the decoder on any PNG file. The commands are listed in commands.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "tools/skintool/file_io.h"
#endif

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

#ifdef _WIN32
// The arguments as UTF-8, from the wide command line: the C library's own
// are in the ANSI code page, which has no letter for most names.
static void TakeWideArguments(int &argc, char **&argv) {
  static std::vector<std::string> arguments;
  static std::vector<char *> pointers;
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  if (count == 0) return;
  for (std::string &a : arguments) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

// The messages are UTF-8, names included; a console shows them so while
// skintool runs, and gets its own code page back after.
static UINT consoleCodePage = 0;
static void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }
static void ShowUtf8OnTheConsole() {
  consoleCodePage = GetConsoleOutputCP();
  if (consoleCodePage && consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) atexit(RestoreConsoleCodePage);
}
#endif

// Whatever a command did not foresee (out of memory on a hostile file
// above all) ends as a refusal with its reason, never as an abort.
int main(int argc, char **argv) {
  try {
#ifdef _WIN32
    ShowUtf8OnTheConsole();
    TakeWideArguments(argc, argv);
#endif
    return Run(argc, argv);
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "skintool: out of memory\n");
  } catch (const std::exception &e) {
    fprintf(stderr, "skintool: %s\n", e.what());
  }
  return 1;
}
