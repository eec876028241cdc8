// skintool pack: a skin folder made into a skin library. The template's
// code stays as it is; its resource section is written anew from the
// folder, and the result passes every check of skintool check before it
// takes the output's name.
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/pe_write.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skintool/file_io.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const uint32_t kCodePage = 1252;

// The brevane.dll built with this skintool: beside skintool.exe on
// Windows; natively the Windows build's, whose path the build gives.
std::string DefaultTemplate() {
#ifdef _WIN32
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self = length > 0 && length < MAX_PATH ? std::string(path, length) : "";
  size_t slash = self.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "brevane.dll";
#else
  return SKINTOOL_DEFAULT_TEMPLATE;
#endif
}

// Where each resource came from, so that a finding about it names the file
// or the line of skin.ini to mend.
struct Origins {
  std::vector<std::pair<std::string, std::string>> bySubject;  // "DORV_DIM 25011" -> "skin.ini:4"
  std::set<std::string> alreadyReported;                       // subjects with a problem of their own
  std::string fallback;                                        // the template's name

  std::string Place(const std::string &line) const {
    size_t best = std::string::npos;
    std::string place = fallback;
    for (const auto &o : bySubject) {
      size_t at = line.find(o.first);
      if (at < best) best = at, place = o.second;
    }
    return place;
  }
  // "missing X" for a resource that pack left out because of a problem it
  // has named already.
  bool Repeats(const std::string &line) const {
    for (const std::string &subject : alreadyReported)
      if (line == "missing " + subject) return true;
    return false;
  }
};

}  // namespace

bool PackSkin(const PackRequest &request, PackOutcome &outcome) {
  std::string templatePath = request.templatePath.empty() ? DefaultTemplate() : request.templatePath;
  std::vector<std::string> &problems = outcome.problems;
  std::vector<PeResourceData> resources;
  Origins origins;
  origins.fallback = BaseName(templatePath);

  for (const SkinFolderImage &image : kSkinFolderImages) {
    std::string subject = "RCDATA " + std::to_string(image.id);
    origins.bySubject.push_back({subject, image.file});
    std::vector<uint8_t> file;
    HostPng png;
    std::string problem;
    if (!ReadWholeFile(JoinPath(request.folder, image.file), file)) problem = "cannot read the file";
    else if (!MakeHostPng(file, image.channels, png, problem)) problem = subject + ": " + problem;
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

  std::vector<uint8_t> iniBytes;
  SkinIni ini;
  if (ReadWholeFile(JoinPath(request.folder, "skin.ini"), iniBytes))
    ParseSkinIni(std::string(iniBytes.begin(), iniBytes.end()), ini, problems);
  else
    problems.push_back("skin.ini: cannot read the file");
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
  outcome.resourceCount = resources.size();

  std::vector<uint8_t> templateBytes, packed;
  std::string error;
  if (!ReadWholeFile(templatePath, templateBytes)) {
    outcome.error = templatePath + ": cannot read the template" +
                    (request.templatePath.empty() ? " (build brevane.dll first, or name one with --template)" : "");
    return false;
  }
  if (!PeReplaceResources(templateBytes, resources, packed, error)) {
    outcome.error = templatePath + ": not a skin template: " + error;
    return false;
  }

  // Beside the output, so that the rename stays on one file system.
  std::string temporary = request.output + ".partial";
  if (!WriteWholeFile(temporary, packed)) {
    outcome.error = "cannot write " + temporary;
    return false;
  }
  {
    Library library;
    if (OpenLibraryFile(temporary, library, error)) {
      CheckReport report = CheckLibrary(library);
      for (const std::string &v : report.violations)
        if (!origins.Repeats(v)) problems.push_back(origins.Place(v) + ": " + v);
    } else {
      problems.push_back(origins.fallback + ": " + error);
    }
  }  // the module is let go of here, before the file is moved or removed
  if (!problems.empty()) {
    remove(temporary.c_str());
    return false;
  }
  if (!MoveFileOver(temporary, request.output)) {
    remove(temporary.c_str());
    outcome.error = "cannot write " + request.output;
    return false;
  }
  return true;
}
