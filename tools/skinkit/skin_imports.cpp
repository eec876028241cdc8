/*
 * Holds the table of permitted imports and answers from it how a DLL name is spelled there and
 * whether a DLL and function pair is listed. The pair check passes the DLL name through the same
 * spelling lookup first, so letter case matters for the function name alone.
 */
#include "tools/skinkit/skin_imports.h"

#include <cctype>
#include <cstring>

const SkinImport kSkinImports[] = {
    {"KERNEL32.dll", "FindResourceA"}, {"KERNEL32.dll", "LoadResource"}, {"KERNEL32.dll", "LockResource"},
    {"KERNEL32.dll", "SizeofResource"}, {"KERNEL32.dll", "GetProcessHeap"}, {"KERNEL32.dll", "HeapAlloc"},
    {"KERNEL32.dll", "HeapFree"},       {"USER32.dll", "GetDC"},             {"USER32.dll", "ReleaseDC"},
    {"GDI32.dll", "CreateDIBSection"},  {"GDI32.dll", "CreateDIBitmap"},     {"GDI32.dll", "DeleteObject"},
};
const size_t kSkinImportCount = sizeof kSkinImports / sizeof kSkinImports[0];

namespace {
bool SameIgnoringCase(const std::string &a, const char *b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
  // Both names must end together: "KERNEL32" alone is a mere prefix and does not match
  // "KERNEL32.dll".
  return i == a.size() && !b[i];
}
}  // namespace

const char *SkinImportDll(const std::string &dll) {
  for (const SkinImport &entry : kSkinImports)
    if (SameIgnoringCase(dll, entry.dll)) return entry.dll;
  return nullptr;
}

bool SkinMayImport(const std::string &dll, const std::string &function) {
  const char *known = SkinImportDll(dll);
  for (const SkinImport &entry : kSkinImports)
    if (known && entry.dll == known && function == entry.function) return true;
  return false;
}
