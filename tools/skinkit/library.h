// A skin or emoticon library opened the way skintool reads it: the file's
// bytes with their resource directory (types, ids, languages, code pages,
// sizes, data), and, for the commands that run the skin's code, its code
// loaded through the front end's LibraryRunner: on Windows the DLL itself
// in a guarded process of its own; natively and in wasm the platform
// layer's module over the file's resources, served by the skin code linked
// in (in_memory_runner.h).
#ifndef TOOLS_SKINKIT_LIBRARY_H
#define TOOLS_SKINKIT_LIBRARY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/platform.h"
#include "platform/res_file.h"
#include "tools/skinkit/contract.h"

enum class LibraryKind { kUnknown, kSkin, kEmoticons };

struct Library;

// Why a library's code did not load, or what it did wrong in a call: the
// rule of the contract it breaks (kLoads when it cannot be loaded at all),
// and the words, without the file's name ("GetPNGSkin(25001) raised an
// illegal instruction (0xC000001D)").
struct CodeFault {
  Rule rule = Rule::kNone;
  std::string text;
  bool empty() const { return rule == Rule::kNone; }
};

// The seam to the system: how a library's code is loaded and its exports
// called. The front end fills it; skinkit only calls through it.
struct LibraryRunner {
  // Makes the library's code ready to run; `code` is what the other
  // functions take. False with `fault` set when it does not load, or when
  // its code failed while loading (then `fault` names what happened).
  bool (*load)(const Library &library, void *&code, CodeFault &fault);
  // True when the library exports GetPNGSkin and GetRectangle.
  bool (*hasSkinExports)(void *code);
  // GetPNGSkin(NULL, id), and GetRectangle(id, &rect) with `rect` holding
  // what the call was given and then what it left. False when the call did
  // not return (a crash, a hang) or broke the host's call: `failure` names
  // the export, the cause and the rule.
  bool (*getPngSkin)(void *code, DWORD id, HBITMAP &bitmap, CodeFault &failure);
  bool (*getRectangle)(void *code, DWORD id, RECT &rect, CodeFault &failure);
  // GetMarksCount(id) into `count`, on the same terms.
  bool (*getMarksCount)(void *code, DWORD id, DWORD &count, CodeFault &failure);
  void (*release)(void *code);
  // True when the library's own code runs (the system's loader); false
  // when code of our own serves its resources (the in-memory module), which
  // is then as safe to run as any other data check.
  bool runsLibraryCode;
  // For a runner of the library's code: the runner of our own code over
  // the same library's resources (null: none), whose checks come first.
  const LibraryRunner *asData;
};

struct Library {
  std::string path;
  std::vector<uint8_t> bytes;
  // True for a PE image; false for a compiled resource file (.res), which
  // has no exports, imports or code pages of its own.
  bool isPe = false;
  PeImage pe;  // for a .res file only `resources` is filled
  // Set by LoadLibraryModule.
  const LibraryRunner *runner = nullptr;
  void *code = nullptr;
  // What stopped the library's code in a call; once set, no export is
  // called again.
  mutable CodeFault codeFailure;

  Library() = default;
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  ~Library();
};

// Why a library's bytes were not opened: the PE reader's fault or the .res
// reader's and where it lies (both kNone for another machine, a program),
// and the words, without the file's name.
struct LibraryOpenFault {
  PeFault pe = PeFault::kNone;
  ResFault res = ResFault::kNone;
  uint64_t at = 0;
  std::string text;
};

// Parses a library's bytes; false with `fault` set when they are neither a
// PE image nor a .res file. `name` is the file a runner of files loads.
bool OpenLibraryBytes(const std::string &name, std::vector<uint8_t> bytes, Library &library,
                      LibraryOpenFault &fault);
// The same, with `error` the fault's words after `name`: "x.dll: ...".
bool OpenLibraryBytes(const std::string &name, std::vector<uint8_t> bytes, Library &library,
                      std::string &error);
// Loads the code of an opened library through `runner`, so that its
// exports can be called; false with `fault` set when it does not load.
bool LoadLibraryModule(Library &library, const LibraryRunner &runner, CodeFault &fault);
// The same, with `error` the fault's words after the library's path.
bool LoadLibraryModule(Library &library, const LibraryRunner &runner, std::string &error);
// Lets go of the library's code, if loaded, so that another runner can load
// it; what its code failed at is forgotten with it.
void UnloadLibraryModule(Library &library);

// Resource types as the skin and the emoticon library name them.
extern const ResourceKey kTypeBitmap;   // RT_BITMAP, 2
extern const ResourceKey kTypeRcdata;   // RT_RCDATA, 10
extern const ResourceKey kTypeDim;      // DORV_DIM
extern const ResourceKey kTypeMarks;    // DORV_MARKS_COUNT
extern const ResourceKey kTypeInfo;     // SKN_INFO
extern const ResourceKey kTypeMask;     // SKN_MASK
extern const ResourceKey kTypeVertTbr;  // SKN_VERT_TBR

// "RCDATA", "BITMAP", "DORV_DIM", or the number of an unnamed standard type;
// a name, which comes from the library, escaped (EscapedText) for a message.
std::string TypeLabel(const ResourceKey &type);
// A resource's id, or its name escaped in the same way.
std::string NameLabel(const ResourceKey &name);

// Every resource of the type and id, in directory order (all languages).
std::vector<const PeResource *> FindResources(const Library &library, const ResourceKey &type,
                                              const ResourceKey &name);
// The data of a resource inside the file's bytes; null when the directory
// points outside the file.
const uint8_t *ResourceData(const Library &library, const PeResource &resource);
// The data of the first resource of the type and id; false when there is
// none. `size` is the resource's size.
bool FindResourceData(const Library &library, const ResourceKey &type, uint16_t id,
                      const uint8_t *&data, size_t &size);

// Skin when the resources hold the note image or any record type of a skin,
// emoticons when they hold bitmaps and nothing of a skin.
LibraryKind DetectKind(const Library &library);

// The skin's exports, run on the library's own code (LoadLibraryModule
// first). Null / false when the library does not export the function, or
// when its code failed (`codeFailure` then says how).
HBITMAP LibraryGetPngSkin(const Library &library, DWORD id);
bool LibraryGetRectangle(const Library &library, DWORD id, RECT &rect);
bool LibraryGetMarksCount(const Library &library, DWORD id, DWORD &count);
bool LibraryHasSkinExports(const Library &library);

// "library.dll" from "some/dir/library.dll".
std::string BaseName(const std::string &path);

#endif  // TOOLS_SKINKIT_LIBRARY_H
