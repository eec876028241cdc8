/*
 * Parses a library's bytes into a resource directory, answers lookups over it, and passes export
 * calls on to a runner. OpenLibraryBytes must come first, since the lookups read its parsed
 * resources and LoadLibraryModule gives the opened library to the runner. Directory entries hold
 * offsets into `bytes`, so both belong together. A failed export call is kept in `codeFailure` and
 * bars later calls until UnloadLibraryModule clears it.
 */
#include "tools/skinkit/library.h"

#include <cstdint>
#include <cstring>

#include "platform/res_file.h"
#include "tools/skinkit/contract.h"
#include "tools/skinkit/outside_text.h"

const ResourceKey kTypeBitmap = IdKey(2);
const ResourceKey kTypeRcdata = IdKey(10);
const ResourceKey kTypeDim = NameKey("DORV_DIM");
const ResourceKey kTypeMarks = NameKey("DORV_MARKS_COUNT");
const ResourceKey kTypeInfo = NameKey("SKN_INFO");
const ResourceKey kTypeMask = NameKey("SKN_MASK");
const ResourceKey kTypeVertTbr = NameKey("SKN_VERT_TBR");

std::string TypeLabel(const ResourceKey &type) {
  if (!type.isId) return EscapedText(type.name);
  switch (type.id) {
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 4: return "MENU";
    case 5: return "DIALOG";
    case 6: return "STRING";
    case 10: return "RCDATA";
    case 12: return "GROUP_CURSOR";
    case 14: return "GROUP_ICON";
    case 16: return "VERSION";
    case 24: return "MANIFEST";
    default: return "#" + std::to_string(type.id);
  }
}

std::string NameLabel(const ResourceKey &name) { return name.isId ? std::to_string(name.id) : EscapedText(name.name); }

// Both separators count, so "a/b\c.dll" gives "c.dll"; a path that ends in a separator gives an
// empty name.
std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Library::~Library() { UnloadLibraryModule(*this); }

// The handle goes back to the runner that made it, so this must run before `runner` is replaced.
// With both pointers null afterwards, a second call releases nothing, and the destructor may
// follow an explicit unload.
void UnloadLibraryModule(Library &library) {
  if (library.runner && library.code) library.runner->release(library.code);
  library.runner = nullptr;
  library.code = nullptr;
  library.codeFailure = CodeFault();
}

bool OpenLibraryBytes(const std::string &name, std::vector<uint8_t> bytes, Library &library,
                      LibraryOpenFault &fault) {
  library.path = name;
  library.bytes = std::move(bytes);
  // Taken only after the move, so that the pointer and size describe the buffer the library now
  // owns.
  const uint8_t *data = library.bytes.data();
  size_t size = library.bytes.size();
  fault = LibraryOpenFault();
  if (LooksLikeResFile(data, size)) {
    library.isPe = false;
    // Clears what an earlier opening may have left, since the .res parser fills in only the
    // resources.
    library.pe = PeImage();
    ResFileFault damage;
    if (!ParseResFile(data, size, library.pe.resources, damage)) {
      fault.res = damage.fault;
      fault.at = damage.at;
      fault.text = "damaged resource file: " + damage.text;
      return false;
    }
    library.pe.valid = true;
    return true;
  }
  library.pe = ParsePeImage(data, size);
  // The host is a 32-bit x86 program; it cannot load anything else.
  std::string notWin32 = PeNotWin32Reason(library.pe);
  // Asked before `valid`, so that a file for another machine is refused with that reason and not
  // with a parse error; `fault.pe` stays kNone here.
  if (!notWin32.empty()) {
    fault.text = notWin32;
    return false;
  }
  if (!library.pe.valid) {
    // With sound headers it is a library, but one that lies.
    fault.pe = library.pe.fault;
    fault.at = library.pe.faultAt;
    fault.text = PeResourceFault(library.pe.fault) ? library.pe.error : "not a library (" + library.pe.error + ")";
    return false;
  }
  if (!library.pe.isDll) {
    fault.text = "a program, not a library";
    return false;
  }
  library.isPe = true;
  return true;
}

bool OpenLibraryBytes(const std::string &name, std::vector<uint8_t> bytes, Library &library,
                      std::string &error) {
  LibraryOpenFault fault;
  if (OpenLibraryBytes(name, std::move(bytes), library, fault)) return true;
  error = name + ": " + fault.text;
  return false;
}

bool LoadLibraryModule(Library &library, const LibraryRunner &runner, CodeFault &fault) {
  fault = CodeFault();
  // Code already loaded counts as success whichever runner is passed. To change runners, call
  // UnloadLibraryModule first.
  if (library.code) return true;
  // A local handle keeps a failed load out of the library: `runner` and `code` are set together
  // below, or not at all.
  void *code = nullptr;
  if (!runner.load(library, code, fault)) {
    // A runner that gives no rule still refused: the library did not load.
    if (fault.empty()) fault.rule = Rule::kLoads;
    return false;
  }
  library.runner = &runner;
  library.code = code;
  return true;
}

bool LoadLibraryModule(Library &library, const LibraryRunner &runner, std::string &error) {
  CodeFault fault;
  if (LoadLibraryModule(library, runner, fault)) return true;
  error = library.path + ": " + fault.text;
  return false;
}

// The pointers lead into `library.pe.resources`, so they hold only until the library is opened
// again or destroyed. An empty result means no match.
std::vector<const PeResource *> FindResources(const Library &library, const ResourceKey &type,
                                              const ResourceKey &name) {
  std::vector<const PeResource *> found;
  for (const PeResource &r : library.pe.resources)
    if (r.type == type && r.name == name) found.push_back(&r);
  return found;
}

const uint8_t *ResourceData(const Library &library, const PeResource &resource) {
  size_t size = library.bytes.size();
  // Compares against the room left, without forming a sum that might wrap. In a file of 100 bytes,
  // offset 90 with size 20 fails because 20 > 10; offset 100 with size 0 passes.
  if (resource.dataOffset > size || resource.size > size - resource.dataOffset) return nullptr;
  return library.bytes.data() + resource.dataOffset;
}

bool FindResourceData(const Library &library, const ResourceKey &type, uint16_t id,
                      const uint8_t *&data, size_t &size) {
  std::vector<const PeResource *> found = FindResources(library, type, IdKey(id));
  if (found.empty()) return false;
  // Only the first match is tried. If its data lies outside the file the result is false, even
  // when another language's entry is sound, and `size` is set all the same.
  data = ResourceData(library, *found[0]);
  size = found[0]->size;
  return data != nullptr;
}

LibraryKind DetectKind(const Library &library) {
  bool bitmaps = false;
  for (const PeResource &r : library.pe.resources) {
    const ResourceKey &t = r.type;
    if (t == kTypeDim || t == kTypeMarks || t == kTypeInfo || t == kTypeMask || t == kTypeVertTbr)
      return LibraryKind::kSkin;
    if (t == kTypeRcdata && r.name == IdKey(kNoteImageId)) return LibraryKind::kSkin;
    // Only remembered, because a skin's entry may still follow; a skin may hold bitmaps too, so
    // emoticons are decided after the whole directory is read.
    if (t == kTypeBitmap) bitmaps = true;
  }
  return bitmaps ? LibraryKind::kEmoticons : LibraryKind::kUnknown;
}

bool LibraryHasSkinExports(const Library &library) {
  // A non-null `code` implies a runner, as LoadLibraryModule sets both, so the runner needs no
  // test of its own.
  return library.code && library.runner->hasSkinExports(library.code);
}

namespace {
// False, and no call made, once the library's code has failed.
bool Callable(const Library &library) { return library.codeFailure.empty() && LibraryHasSkinExports(library); }
// A call's outcome; a failure without a rule is still one, so that no
// export is called after it.
bool Called(const Library &library, bool returned) {
  if (!returned && library.codeFailure.empty()) library.codeFailure.rule = Rule::kLoads;
  return returned;
}
}  // namespace

HBITMAP LibraryGetPngSkin(const Library &library, DWORD id) {
  HBITMAP bitmap = nullptr;
  if (!Callable(library)) return nullptr;
  if (!Called(library, library.runner->getPngSkin(library.code, id, bitmap, library.codeFailure))) return nullptr;
  return bitmap;
}

bool LibraryGetRectangle(const Library &library, DWORD id, RECT &rect) {
  // GetRectangle leaves the RECT alone when there is no record. A record
  // may hold any value, so two calls with different values set tell the
  // cases apart: a record overwrites both the same way.
  const RECT unset[2] = {{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}};
  RECT got[2] = {unset[0], unset[1]};
  // Callable is asked again before the second call, so a failure in the first ends the loop;
  // `rect` is then left as the caller had it.
  for (RECT &r : got)
    if (!Callable(library) || !Called(library, library.runner->getRectangle(library.code, id, r, library.codeFailure)))
      return false;
  // Written even when there is no record: `rect` then holds INT32_MIN four times, so the return
  // value must be checked before it is used.
  rect = got[0];
  // One difference is enough. A record of four INT32_MIN matches unset[0] but differs from
  // unset[1], so it is found; with no record both comparisons are equal.
  return memcmp(&got[0], &unset[0], sizeof rect) != 0 || memcmp(&got[1], &unset[1], sizeof rect) != 0;
}

bool LibraryGetMarksCount(const Library &library, DWORD id, DWORD &count) {
  return Callable(library) &&
         Called(library, library.runner->getMarksCount(library.code, id, count, library.codeFailure));
}
