// Pack and unpack on bytes: a folder's files in, a library's bytes out, and
// back. The front ends (skintool, the web page) read and write the files.
#ifndef TOOLS_SKINKIT_PACK_H
#define TOOLS_SKINKIT_PACK_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/skinkit/finding.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/library.h"

// A folder as pack reads it and unpack writes it, by file name: note.png,
// icons.png, glyphs.png, buttons.png and skin.ini for a skin; 8001.png to
// 8121.png for emoticons.
struct FolderFiles {
  std::map<std::string, std::vector<uint8_t>> files;
  // Files the front end could not read, with the system's reason; a name in
  // neither map is simply not there.
  std::map<std::string, std::string> unreadable;
};

// Skin when the folder has any file of a skin, emoticons when it has any
// picture 8001.png to 8121.png and nothing of a skin.
LibraryKind FolderKind(const FolderFiles &folder);

// How pack's checks run the packed library's code: `code` is the front
// end's LibraryRunner (null: the library is checked as data only). A
// runner of files needs the bytes in a file: then `stage` writes them to
// one of its own and returns its path, and the checks load what the host
// will load; skintool.exe stages beside the output, whose name the file
// then takes.
struct PackRunner {
  explicit PackRunner(const LibraryRunner *code) : code(code) {}
  const LibraryRunner *code;
  bool (*stage)(void *context, const std::vector<uint8_t> &bytes, std::string &path, std::string &error) = nullptr;
  void *context = nullptr;
};

struct PackOutcome {
  std::vector<uint8_t> bytes;  // the library; empty unless packed
  // One finding per problem, each naming the file or the line of skin.ini
  // to mend ("skin.ini:14: ...", "buttons.png: ..."); the template's name
  // for what lies in the template.
  FindingList problems;
  // What pack did beside packing, as records for the front end to format:
  // each image it converted to the host's form (rule kConverted, the image
  // its subject and file, "converted from palette, 2-bit to 8-bit RGB"),
  // and each check of the packed library that could not run, and why (rule
  // kNotChecked): those waiting on an image or a record that failed.
  std::vector<Finding> converted, unchecked;
  // The same as lines, for the front ends that still print them whole.
  std::vector<std::string> notes;
  std::vector<std::string> conversions;  // "note.png: converted from ..."
  std::string error;                     // what stopped pack before checking
  Rule errorRule = Rule::kNone;          // the rule `error` is about
  size_t resourceCount = 0;
};

// A skin folder into a library made from the template (a skin library):
// its code stays as it is, its resources are the folder's. True with
// `bytes` set when every check of the packed library passed; the bytes are
// the same for the same inputs.
bool PackSkin(const FolderFiles &folder, const std::vector<uint8_t> &templateBytes,
              const std::string &templateName, const PackRunner &runner, PackOutcome &outcome);
// One image of a skin folder in the host's form, as PackSkin takes it:
// true with `png`, and `conversion` the kConverted finding when it was
// converted; false with `problem` the finding that refuses the file.
bool PackSkinImage(const FolderFiles &folder, const SkinFolderImage &image, HostPng &png, Finding &problem,
                   Finding &conversion);
// An emoticon folder into a library made from the template (an emoticon
// library), whose bitmap headers and row padding each picture keeps.
bool PackEmoticons(const FolderFiles &folder, const std::vector<uint8_t> &templateBytes,
                   const std::string &templateName, const PackRunner &runner, PackOutcome &outcome);

// An emoticon library with picture `id` replaced by `png`, held to exactly
// the rules pack holds an emoticon folder's pictures to: the library's own
// pictures with that one replaced are packed into the library itself.
// Findings about the picture name `pngName`; `unreadable` is the front
// end's reason when it could not take the file (as FolderFiles has it).
bool ReplaceEmoticon(const std::string &name, const std::vector<uint8_t> &library, uint16_t id,
                     std::vector<uint8_t> png, const std::string &unreadable, const std::string &pngName,
                     const PackRunner &runner, PackOutcome &outcome);

struct UnpackOutcome {
  LibraryKind kind = LibraryKind::kUnknown;
  FolderFiles folder;  // filled only when every file could be made
  FindingList problems;  // each naming the library as its file
};

// A skin library's four PNG files as stored and its skin.ini, or an
// emoticon library's pictures as 8001.png to 8121.png. False with
// `problems` set and no files.
bool UnpackLibrary(const std::string &name, std::vector<uint8_t> bytes, UnpackOutcome &outcome);

#endif  // TOOLS_SKINKIT_PACK_H
