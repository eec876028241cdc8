// Loads one DLL through the system loader and says whether it loaded, by
// exit status: 0 loaded, 1 refused, 3 crashed while loading (a crafted file
// may overlay the code its entry point runs). Run as a child of the tests,
// so that such a crash ends this process and not the test program.
//
//   load_library FILE.dll
#include <windows.h>

namespace {
LONG WINAPI Crashed(EXCEPTION_POINTERS *) {
  ExitProcess(3);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(Crashed);
  HMODULE module = LoadLibraryExA(argv[1], nullptr, 0);
  if (!module) return 1;
  FreeLibrary(module);
  return 0;
}
