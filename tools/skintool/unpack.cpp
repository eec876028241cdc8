// skintool unpack: a skin library written out as the folder pack reads:
// the four PNG files exactly as stored, and skin.ini.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library.h"
#include "tools/skintool/skin_folder.h"

// Works in two phases: everything is read and converted in memory first, and the disk is touched
// only once nothing is missing. The two skin-folder tables say which resources become which images
// and ini values. Problems are gathered over both tables before giving up, so one run lists them
// together; they go to stdout, the closing summary to stderr.
int RunUnpack(int argc, char **argv) {
  if (argc != 2 || argv[0][0] == '-' || argv[1][0] == '-') return PrintUsage("unpack");
  std::string folder = argv[1];
  Library library;
  std::string error;
  if (!OpenLibraryFile(argv[0], library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  std::string name = BaseName(library.path);
  if (DetectKind(library) != LibraryKind::kSkin) {
    fprintf(stderr, "skintool: %s: not a skin library\n", name.c_str());
    return 1;
  }
  std::vector<std::string> problems;
  std::vector<std::vector<uint8_t>> images;
  for (const SkinFolderImage &image : kSkinFolderImages) {
    const uint8_t *data;
    size_t size;
    if (!FindResourceData(library, kTypeRcdata, image.id, data, size)) {
      problems.push_back("no RCDATA " + std::to_string(image.id) + " for " + image.file);
      continue;
    }
    // Kept in table order. A missing image adds no entry and would shift those after it, but then
    // problems is not empty and the function returns before images[i] is paired with
    // kSkinFolderImages[i].
    images.emplace_back(data, data + size);
  }
  SkinIni ini;
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const uint8_t *data;
    size_t size;
    std::string problem;
    if (!FindResourceData(library, *value.type, value.id, data, size))
      problems.push_back("no " + value.type->ToString() + " " + std::to_string(value.id) + " for '" + value.name + "'");
    else if (!SkinValueFromRecord(value, data, size, ini.entries[i], problem))
      problems.push_back(problem);
  }
  if (!problems.empty()) {
    for (const std::string &p : problems) printf("%s: %s\n", name.c_str(), p.c_str());
    fprintf(stderr, "skintool: %s: %zu problem%s; nothing written\n", name.c_str(), problems.size(),
            problems.size() == 1 ? "" : "s");
    return 1;
  }
  // Either slash ending the argument is kept, so "skins/" and "skins" both give "skins/skin.ini".
  std::string prefix = folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
  std::string iniText = FormatSkinIni(ini);
  // The first failure clears written, which ends the loop and skips skin.ini, so the ini is the
  // last file to appear.
  bool written = MakeDirectory(folder);
  for (size_t i = 0; written && i < images.size(); ++i)
    written = WriteWholeFile(prefix + kSkinFolderImages[i].file, images[i]);
  written = written && WriteWholeFile(prefix + "skin.ini", std::vector<unsigned char>(iniText.begin(), iniText.end()));
  if (!written) {
    fprintf(stderr, "skintool: cannot write into %s\n", folder.c_str());
    return 1;
  }
  printf("%s: the four images and skin.ini written\n", folder.c_str());
  return 0;
}
