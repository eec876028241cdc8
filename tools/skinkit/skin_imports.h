// The system functions a skin or emoticon library may import: exactly what
// the skin code calls (its module's resources, the process heap, a window's
// device context, DIB sections), all of them exported by name by every
// version of KERNEL32, USER32 and GDI32 the host runs on. The native check
// cannot ask a loader, so it holds imports to this list: a function outside
// it either does not resolve, and the library does not load, or is code
// the native check never ran.
#ifndef TOOLS_SKINKIT_SKIN_IMPORTS_H
#define TOOLS_SKINKIT_SKIN_IMPORTS_H

#include <cstddef>
#include <string>

struct SkinImport {
  const char *dll;
  const char *function;
};

extern const SkinImport kSkinImports[];
extern const size_t kSkinImportCount;

// The DLL as the list spells it ("KERNEL32.dll"), matched without regard to
// case as the loader matches DLL names; null when no function of it may be
// imported.
const char *SkinImportDll(const std::string &dll);
// Function names are matched exactly, as the loader matches them.
bool SkinMayImport(const std::string &dll, const std::string &function);

#endif  // TOOLS_SKINKIT_SKIN_IMPORTS_H
