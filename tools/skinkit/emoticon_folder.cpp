#include "tools/skinkit/emoticon_folder.h"

#include "tools/skinkit/pack.h"
#include "tools/skinkit/skin_folder.h"

std::string EmoticonFileName(uint16_t id) { return std::to_string(id) + ".png"; }

namespace {

LibraryKind KindOfFile(const std::string &name) {
  if (name == "skin.ini") return LibraryKind::kSkin;
  for (const SkinFolderImage &image : kSkinFolderImages)
    if (name == image.file) return LibraryKind::kSkin;
  for (uint16_t id = kFirstEmoticon; id <= kLastEmoticon; ++id)
    if (name == EmoticonFileName(id)) return LibraryKind::kEmoticons;
  return LibraryKind::kUnknown;
}

}  // namespace

LibraryKind FolderKind(const FolderFiles &folder) {
  bool emoticons = false;
  std::vector<std::string> names;
  for (const auto &f : folder.files) names.push_back(f.first);
  for (const auto &f : folder.unreadable) names.push_back(f.first);
  for (const std::string &name : names) {
    LibraryKind kind = KindOfFile(name);
    if (kind == LibraryKind::kSkin) return kind;
    emoticons = emoticons || kind == LibraryKind::kEmoticons;
  }
  return emoticons ? LibraryKind::kEmoticons : LibraryKind::kUnknown;
}
