// Loads one DLL through the system loader and says whether it loaded and
// serves what it should, by exit status: 0 loaded, and found every
// resource and export asked for; 1 refused; 3 crashed while loading (a
// crafted file may overlay the code its entry point runs); 4 loaded, but
// FindResource or GetProcAddress missed one of them. Run as a child of the tests,
// so that such a crash ends this process and not the test program. The
// DLL's own base is taken first, so that the loader applies its
// relocations, as it does wherever the DLL asks for a randomized base.
//
//   load_library FILE.dll [TYPE/NAME | !EXPORT]...
//
// TYPE and NAME are #ID or a name, as FindResource takes them.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
LONG WINAPI Crashed(EXCEPTION_POINTERS *) {
  ExitProcess(3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// "#25000" as MAKEINTRESOURCE(25000), a name as itself.
const char *ResourceName(const std::string &text) {
  if (text.size() > 1 && text[0] == '#') return MAKEINTRESOURCEA(atoi(text.c_str() + 1));
  return text.c_str();
}

// True when the module serves what `asked` names.
bool Serves(HMODULE module, const char *asked) {
  if (asked[0] == '!') return GetProcAddress(module, asked + 1) != nullptr;
  const char *slash = strchr(asked, '/');
  if (!slash) return false;
  std::string type(asked, slash), name(slash + 1);
  return FindResourceA(module, ResourceName(name), ResourceName(type)) != nullptr;
}
}  // namespace

// The path as the system gives it, in UTF-16, whatever the code page.
int main() {
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(Crashed);
  // ImageBase and SizeOfImage, where a PE32 header keeps them; a file too
  // short for them takes nothing.
  unsigned char header[4096] = {};
  if (FILE *file = _wfopen(argv[1], L"rb")) {
    size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    auto u32 = [&](size_t at) {
      return at + 4 <= got ? DWORD(header[at]) | DWORD(header[at + 1]) << 8 | DWORD(header[at + 2]) << 16 |
                                 DWORD(header[at + 3]) << 24
                           : 0;
    };
    DWORD optional = u32(0x3C) + 24;
    DWORD base = u32(optional + 28), size = u32(optional + 56);
    if (base && size) VirtualAlloc(reinterpret_cast<void *>(uintptr_t(base)), size, MEM_RESERVE, PAGE_NOACCESS);
  }
  HMODULE module = LoadLibraryExW(argv[1], nullptr, 0);
  if (!module) return 1;
  bool served = true;
  for (int i = 2; i < argc; ++i) {
    // Resource and export names are ASCII.
    std::string asked;
    for (const wchar_t *c = argv[i]; *c; ++c) asked += char(*c);
    served = Serves(module, asked.c_str()) && served;
  }
  FreeLibrary(module);
  return served ? 0 : 4;
}
