// Pack: a skin folder made into a skin library. The template's code stays
// as it is; its resource section is written anew from the folder, and the
// result passes every check of skintool check before it is handed back.
#include "tools/skinkit/pack.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/skinkit/host_png.h"
#include "tools/skinkit/pack_check.h"
#include "tools/skinkit/skin_folder.h"

namespace {

const uint32_t kCodePage = 1252;

// The size each image of the folder must have, known from its IHDR before
// anything is decoded; in the order of kSkinFolderImages.
struct ImageSize {
  uint32_t width, height;
};
const ImageSize kSkinImageSizes[4] = {{200, 200}, {112, 16}, {26, 12}, {144, 12}};

}  // namespace

bool PackSkin(const FolderFiles &folder, const std::vector<uint8_t> &templateBytes, const std::string &templateName,
              const PackRunner &runner, PackOutcome &outcome) {
  std::vector<std::string> &problems = outcome.problems;
  std::vector<PeResourceData> resources;
  PackOrigins origins;
  origins.fallback = templateName;

  for (size_t i = 0; i < 4; ++i) {
    const SkinFolderImage &image = kSkinFolderImages[i];
    std::string subject = "RCDATA " + std::to_string(image.id);
    origins.bySubject.push_back({subject, image.file});
    HostPng png;
    std::string problem;
    if (!FolderFileMissing(folder, image.file, problem))
      MakeHostPng(folder.files.at(image.file), image.channels, kSkinImageSizes[i].width, kSkinImageSizes[i].height,
                  png, problem);
    if (!problem.empty()) {
      problems.push_back(std::string(image.file) + ": " + problem);
      origins.alreadyReported.insert(subject);
      continue;
    }
    if (png.converted)
      outcome.conversions.push_back(std::string(image.file) + ": converted from " + png.from + " to 8-bit " +
                                    (image.channels == 3 ? "RGB" : "RGB+alpha"));
    resources.push_back({kTypeRcdata, IdKey(image.id), 0, kCodePage, std::move(png.bytes)});
  }

  SkinIni ini;
  std::string problem;
  if (FolderFileMissing(folder, "skin.ini", problem)) {
    problems.push_back("skin.ini: " + problem);
  } else {
    const std::vector<uint8_t> &text = folder.files.at("skin.ini");
    ParseSkinIni(std::string(text.begin(), text.end()), ini, problems);
  }
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const SkinIni::Entry &entry = ini.entries[i];
    std::string subject = value.type->ToString() + " " + std::to_string(value.id);
    int line = entry.line < 0 ? -entry.line : entry.line;
    origins.bySubject.push_back({subject, line ? "skin.ini:" + std::to_string(line) : "skin.ini"});
    if (entry.line <= 0) {
      origins.alreadyReported.insert(subject);
      continue;
    }
    resources.push_back({*value.type, IdKey(value.id), 0, kCodePage, SkinValueRecord(value, entry)});
  }
  return PackAndCheck(templateBytes, templateName, LibraryKind::kSkin, resources, origins, runner, outcome);
}
