// Modules with resources, for the native build: loaded from a .res file or
// a PE file, or assembled in memory. Each resource keeps its own exactly
// sized copy of its bytes, so a read past its end is caught by the
// sanitizers.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/platform_testing.h"
#include "platform/res_file.h"

// Held by unique_ptr, so its address stays put when the module's vector grows. That matters
// because the address itself is the HRSRC given to callers.
struct PlatformResource {
  ResourceKey type;
  ResourceKey name;
  WORD language;
  std::vector<BYTE> data;
  std::string typeText;  // what the Enum functions hand out for a string key
  std::string nameText;
};

struct PlatformModule {
  std::vector<std::unique_ptr<PlatformResource>> resources;
};

namespace {

// Windows hands out a non-null address for an empty resource.
BYTE emptyResourceData[1];

// Turns the three ways to write a type or name into one key. MAKEINTRESOURCE(10) and "#10" both
// give id 10, and "icon" gives the name "ICON", so lookups by text ignore the caller's case.
ResourceKey KeyOf(LPCSTR text) {
  ResourceKey key;
  if (IS_INTRESOURCE(text)) {
    key.id = WORD(ULONG_PTR(text));
    return key;
  }
  if (text[0] == '#') {
    key.id = WORD(strtoul(text + 1, nullptr, 10));
    return key;
  }
  key.isId = false;
  // The cast matters: toupper is undefined for negative values, which a plain char above 0x7F may
  // be.
  for (const char *p = text; *p; ++p) key.name.push_back(char(toupper((unsigned char)*p)));
  return key;
}

// `text` must be the string kept in the resource, not a temporary, because the callback receives a
// pointer into it.
LPSTR KeyText(const ResourceKey &key, const std::string &text) {
  return key.isId ? MAKEINTRESOURCEA(key.id) : const_cast<LPSTR>(text.c_str());
}

bool AddResource(HMODULE module, const ResourceKey &type, const ResourceKey &name,
                 WORD language, const BYTE *bytes, size_t size) {
  // SizeofResource reports the size as a DWORD, so larger data could not be described.
  if (size > 0xFFFFFFFFu) return false;
  auto resource = std::make_unique<PlatformResource>();
  resource->type = type;
  resource->name = name;
  resource->language = language;
  resource->data.assign(bytes, bytes + size);
  resource->typeText = type.name;
  resource->nameText = name.name;
  module->resources.push_back(std::move(resource));
  return true;
}

}  // namespace

HMODULE PlatformCreateModule(void) { return new PlatformModule; }

// Frees the resources too, so every HRSRC and locked pointer from this module ends here.
void PlatformFreeModule(HMODULE module) { delete module; }

bool PlatformAddResource(HMODULE module, LPCSTR type, LPCSTR name, WORD language,
                         const void *bytes, size_t size) {
  return module && AddResource(module, KeyOf(type), KeyOf(name), language,
                               static_cast<const BYTE *>(bytes), size);
}

HMODULE PlatformLoadModuleFromMemory(const void *data, size_t size) {
  const BYTE *bytes = static_cast<const BYTE *>(data);
  std::vector<PeResource> found;
  // A .res file is recognised first; whatever is not one must parse as a PE image.
  if (LooksLikeResFile(bytes, size)) {
    ResFileFault fault;  // a module that cannot load gives no reason
    if (!ParseResFile(bytes, size, found, fault)) return nullptr;
  } else {
    PeImage image = ParsePeImage(bytes, size);
    if (!image.valid) return nullptr;
    found = image.resources;
  }
  HMODULE module = PlatformCreateModule();
  // AddResource copies each resource's bytes, so the caller may release `data` once this returns.
  for (const PeResource &r : found)
    AddResource(module, r.type, r.name, r.language, bytes + r.dataOffset, r.size);
  return module;
}

HMODULE PlatformLoadModule(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return nullptr;
  std::vector<BYTE> bytes;
  BYTE buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  return PlatformLoadModuleFromMemory(bytes.data(), bytes.size());
}

// Matches the language exactly, and the first resource added wins. Type comes before name here,
// the other way round from FindResourceA.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  if (!module || !type || !name) return nullptr;
  ResourceKey typeKey = KeyOf(type), nameKey = KeyOf(name);
  for (auto &r : module->resources)
    if (r->type == typeKey && r->name == nameKey && r->language == language) return r.get();
  return nullptr;
}

// Without a language the neutral one is preferred, then US English, then
// whatever the module has.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (HRSRC r = FindResourceExA(module, type, name, 0)) return r;
  if (HRSRC r = FindResourceExA(module, type, name, MAKELANGID(9, 1))) return r;
  if (!module || !type || !name) return nullptr;
  // Last resort: the first resource added with this type and name, in whatever language.
  ResourceKey typeKey = KeyOf(type), nameKey = KeyOf(name);
  for (auto &r : module->resources)
    if (r->type == typeKey && r->name == nameKey) return r.get();
  return nullptr;
}

// The resource already lies in memory, so the handle is passed through and null stays null for
// LockResource.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }

LPVOID LockResource(HGLOBAL loaded) {
  if (!loaded) return nullptr;
  auto *resource = const_cast<PlatformResource *>(loaded);
  // An empty vector's data() may be null, so empty resources share one static byte; SizeofResource
  // still says 0.
  return resource->data.empty() ? emptyResourceData : resource->data.data();
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? DWORD(resource->data.size()) : 0;
}

// Reports each type once, in the order first added rather than sorted. `proc` must not add
// resources to this module, as that could move the vector being walked.
BOOL EnumResourceTypesA(HMODULE module, ENUMRESTYPEPROCA proc, LONG_PTR param) {
  if (!module) return FALSE;
  std::vector<const PlatformResource *> seen;
  for (auto &r : module->resources) {
    bool repeat = std::any_of(seen.begin(), seen.end(),
                              [&](const PlatformResource *s) { return s->type == r->type; });
    if (repeat) continue;
    // Noted before the call, so a callback that stops at the first type still makes the result
    // TRUE.
    seen.push_back(r.get());
    if (!proc(module, KeyText(r->type, r->typeText), param)) break;
  }
  return !seen.empty();
}

BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  if (!module || !type) return FALSE;
  ResourceKey typeKey = KeyOf(type);
  std::vector<const PlatformResource *> seen;
  for (auto &r : module->resources) {
    if (!(r->type == typeKey)) continue;
    bool repeat = std::any_of(seen.begin(), seen.end(),
                              [&](const PlatformResource *s) { return s->name == r->name; });
    if (repeat) continue;
    seen.push_back(r.get());
    // The type goes out just as the caller passed it, while the name comes from the resource's own
    // key.
    if (!proc(module, type, KeyText(r->name, r->nameText), param)) break;
  }
  return !seen.empty();
}

// Unlike the two above it drops no repeats: two resources with the same type, name and language
// are both reported.
BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA proc,
                            LONG_PTR param) {
  if (!module || !type || !name) return FALSE;
  ResourceKey typeKey = KeyOf(type), nameKey = KeyOf(name);
  bool any = false;
  for (auto &r : module->resources) {
    if (!(r->type == typeKey && r->name == nameKey)) continue;
    // Set before the callback, so stopping early still counts as found.
    any = true;
    if (!proc(module, type, name, r->language, param)) break;
  }
  return any;
}
