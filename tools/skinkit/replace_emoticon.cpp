// One emoticon of a library replaced by an author's picture. It is pack:
// the library's own pictures, with that one replaced, packed into the
// library itself as the template, so that the picture meets exactly the
// rules an emoticon folder's pictures meet, its size before any decoding.
#include <string>
#include <utility>
#include <vector>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/pack.h"

bool ReplaceEmoticon(const std::string &name, const std::vector<uint8_t> &library, uint16_t id,
                     std::vector<uint8_t> png, const std::string &unreadable, const std::string &pngName,
                     const PackRunner &runner, PackOutcome &outcome) {
  if (id < kFirstEmoticon || id > kLastEmoticon) {
    outcome.error = "emoticon ids are " + std::to_string(kFirstEmoticon) + " to " + std::to_string(kLastEmoticon);
    outcome.errorRule = Rule::kEmoticonSet;
    return false;
  }
  UnpackOutcome unpacked;
  if (!UnpackLibrary(name, library, unpacked) || unpacked.kind != LibraryKind::kEmoticons) {
    bool unpackFailed = !unpacked.problems.shown.empty();
    outcome.error = unpackFailed ? FindingText(unpacked.problems.shown[0]) : BaseName(name) + ": not an emoticon library";
    outcome.errorRule = unpackFailed ? unpacked.problems.shown[0].rule : Rule::kLibraryKind;
    return false;
  }
  const std::string file = EmoticonFileName(id);
  if (unreadable.empty()) {
    unpacked.folder.files[file] = std::move(png);
  } else {
    unpacked.folder.files.erase(file);
    unpacked.folder.unreadable[file] = unreadable;
  }
  bool packed = PackEmoticons(unpacked.folder, library, BaseName(name), runner, outcome);
  // The picture is the author's file, not the folder's name for it.
  for (Finding &f : outcome.problems.shown)
    if (f.file == file) f.file = pngName;
  return packed;
}
