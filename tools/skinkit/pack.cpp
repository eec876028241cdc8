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

// A problem of one file of the folder, about the resource it makes.
Finding FileFinding(Rule rule, const std::string &file, const ResourceKey &type, uint16_t id,
                    const std::string &message) {
  Finding f = ResourceFinding(rule, type, id, message);
  f.file = file;
  return f;
}

}  // namespace

bool PackSkinImage(const FolderFiles &folder, const SkinFolderImage &image, HostPng &png, Finding &problem,
                   Finding &conversion) {
  // Carries the failure of either step, the lookup or the conversion; `rule` tells which one it
  // was, and an empty reason means the image is ready.
  std::string reason;
  Rule rule = Rule::kFileRead;
  // Must come before the `at` below, which throws for a name that is not in the map.
  if (!FolderFileMissing(folder, image.file, kImageFileLimit, reason)) {
    rule = Rule::kAuthorPng;
    MakeHostPng(folder.files.at(image.file), image.channels, uint32_t(image.width), uint32_t(image.height), png,
                reason);
  }
  if (!reason.empty()) {
    problem = FileFinding(rule, image.file, kTypeRcdata, image.id, reason);
    return false;
  }
  if (png.converted)
    conversion = FileFinding(Rule::kConverted, image.file, kTypeRcdata, image.id,
                             "converted from " + png.from + " to 8-bit " + (image.channels == 3 ? "RGB" : "RGB+alpha"));
  return true;
}

bool PackSkin(const FolderFiles &folder, const std::vector<uint8_t> &templateBytes, const std::string &templateName,
              const PackRunner &runner, PackOutcome &outcome) {
  FindingList &problems = outcome.problems;
  std::vector<PeResourceData> resources;
  PackOrigins origins;
  // Names the template for findings that belong to no image or skin.ini entry.
  origins.fallback = templateName;

  for (const SkinFolderImage &image : kSkinFolderImages) {
    PackSubject subject = {TypeLabel(kTypeRcdata), image.id};
    // Recorded before the image is tried, so that a later finding about this resource can be
    // traced to its file even when the image fails. An image has no line, hence 0.
    origins.bySubject[subject] = {image.file, 0};
    HostPng png;
    Finding problem, conversion;
    if (!PackSkinImage(folder, image, png, problem, conversion)) {
      problems.push_back(std::move(problem));
      // Marks the subject as reported, and the loop goes on, so that one run gathers the problems
      // of all images.
      origins.alreadyReported.insert(subject);
      continue;
    }
    if (png.converted) {
      outcome.converted.push_back(conversion);
      outcome.conversions.push_back(FindingText(conversion));
    }
    resources.push_back({kTypeRcdata, IdKey(image.id), 0, kSkinCodePage, std::move(png.bytes)});
  }

  SkinIni ini;
  std::string problem;
  if (FolderFileMissing(folder, kSkinIniFile, kSkinIniLimit, problem)) {
    Finding f = PlainFinding(Rule::kFileRead, problem);
    f.file = kSkinIniFile;
    problems.push_back(std::move(f));
  } else {
    const std::vector<uint8_t> &text = folder.files.at(kSkinIniFile);
    ParseSkinIni(std::string(text.begin(), text.end()), ini, problems);
  }
  // Entries and values run in parallel: index i in `ini.entries` belongs to kSkinFolderValues[i],
  // so the two orders must agree.
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const SkinIni::Entry &entry = ini.entries[i];
    PackSubject subject = {TypeLabel(*value.type), value.id};
    origins.bySubject[subject] = {kSkinIniFile, entry.line < 0 ? -entry.line : entry.line};
    if (entry.line <= 0) {
      origins.alreadyReported.insert(subject);
      continue;
    }
    // Reached only with a positive line, so a record is never built from an entry that is absent
    // or refused.
    resources.push_back({*value.type, IdKey(value.id), 0, kSkinCodePage, SkinValueRecord(value, entry)});
  }
  // Called even when problems were already found, with whatever resources could be made; `origins`
  // tells it which subjects have been reported and where the rest came from.
  return PackAndCheck(templateBytes, templateName, LibraryKind::kSkin, resources, origins, runner, outcome);
}
