// A skin or emoticon library opened the way skintool reads it: the file's
// bytes with their resource directory (types, ids, languages, code pages,
// sizes, data), and, for the commands that run the skin's code, the module
// itself. On Windows that module is the DLL loaded with LoadLibraryEx, its
// exports found by name; natively it is the platform layer's module over
// the file's resources, served by the skin code linked into skintool.
#ifndef TOOLS_SKINKIT_LIBRARY_H
#define TOOLS_SKINKIT_LIBRARY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/platform.h"

enum class LibraryKind { kUnknown, kSkin, kEmoticons };

struct Library {
  std::string path;
  std::vector<uint8_t> bytes;
  // True for a PE image; false for a compiled resource file (.res), which
  // has no exports, imports or code pages of its own.
  bool isPe = false;
  PeImage pe;  // for a .res file only `resources` is filled
  HMODULE module = nullptr;
  bool ownsModule = false;
#ifdef _WIN32
  HBITMAP(WINAPI *getPngSkin)(HWND, DWORD) = nullptr;
  RECT *(WINAPI *getRectangle)(DWORD, RECT *) = nullptr;
  DWORD(WINAPI *getMarksCount)(DWORD) = nullptr;
#endif

  Library() = default;
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  ~Library();
};

// Parses a library's bytes; false with `error` set when they are neither a
// PE image nor a .res file. `name` is the path in messages, and on Windows
// the file LoadLibraryModule loads.
bool OpenLibraryBytes(const std::string &name, std::vector<uint8_t> bytes, Library &library,
                      std::string &error);
// Loads the module of an opened library, so that its code can run; false
// with `error` set when it does not load.
bool LoadLibraryModule(Library &library, std::string &error);

// Resource types as the skin and the emoticon library name them.
extern const ResourceKey kTypeBitmap;   // RT_BITMAP, 2
extern const ResourceKey kTypeRcdata;   // RT_RCDATA, 10
extern const ResourceKey kTypeDim;      // DORV_DIM
extern const ResourceKey kTypeMarks;    // DORV_MARKS_COUNT
extern const ResourceKey kTypeInfo;     // SKN_INFO
extern const ResourceKey kTypeMask;     // SKN_MASK
extern const ResourceKey kTypeVertTbr;  // SKN_VERT_TBR

// "RCDATA", "BITMAP", "DORV_DIM", or the number of an unnamed standard type.
std::string TypeLabel(const ResourceKey &type);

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

// The skin's exports, run on the library's own module (LoadLibraryModule
// first). Null / false when the library does not export the function.
HBITMAP LibraryGetPngSkin(const Library &library, DWORD id);
bool LibraryGetRectangle(const Library &library, DWORD id, RECT &rect);
bool LibraryHasSkinExports(const Library &library);

// "library.dll" from "some/dir/library.dll".
std::string BaseName(const std::string &path);

#endif  // TOOLS_SKINKIT_LIBRARY_H
