// skintool unpack: a skin library written out as the folder pack reads:
// the four PNG files exactly as stored, and skin.ini.
#include <string>
#include <vector>

#include "tools/skinkit/library.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skintool/file_io.h"

bool UnpackSkin(const std::string &path, const std::string &folder, std::vector<std::string> &problems) {
  Library library;
  std::string error;
  if (!OpenLibraryFile(path, library, error)) {
    problems.push_back(error);
    return false;
  }
  std::string name = BaseName(library.path);
  if (DetectKind(library) != LibraryKind::kSkin) {
    problems.push_back(name + ": not a skin library");
    return false;
  }
  std::vector<std::vector<uint8_t>> images;
  for (const SkinFolderImage &image : kSkinFolderImages) {
    const uint8_t *data;
    size_t size;
    if (!FindResourceData(library, kTypeRcdata, image.id, data, size)) {
      problems.push_back(name + ": no RCDATA " + std::to_string(image.id) + " for " + image.file);
      continue;
    }
    images.emplace_back(data, data + size);
  }
  SkinIni ini;
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const uint8_t *data;
    size_t size;
    std::string problem;
    if (!FindResourceData(library, *value.type, value.id, data, size))
      problems.push_back(name + ": no " + value.type->ToString() + " " + std::to_string(value.id) + " for '" +
                         value.name + "'");
    else if (!SkinValueFromRecord(value, data, size, ini.entries[i], problem))
      problems.push_back(name + ": " + problem);
  }
  if (!problems.empty()) return false;
  std::string iniText = FormatSkinIni(ini);
  bool written = MakeDirectory(folder);
  for (size_t i = 0; written && i < images.size(); ++i)
    written = WriteWholeFile(JoinPath(folder, kSkinFolderImages[i].file), images[i]);
  written = written &&
            WriteWholeFile(JoinPath(folder, "skin.ini"), std::vector<unsigned char>(iniText.begin(), iniText.end()));
  if (!written) problems.push_back("cannot write into " + folder);
  return written;
}
