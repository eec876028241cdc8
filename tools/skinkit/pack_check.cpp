#include "tools/skinkit/pack_check.h"

#include "tools/skinkit/check.h"

namespace {

std::string Place(const PackOrigins &origins, const std::string &line) {
  size_t best = std::string::npos;
  std::string place = origins.fallback;
  for (const auto &o : origins.bySubject) {
    size_t at = line.find(o.first);
    if (at < best) best = at, place = o.second;
  }
  return place;
}

// "missing X" for a resource that pack left out because of a problem it
// has named already.
bool Repeats(const PackOrigins &origins, const std::string &line) {
  for (const std::string &subject : origins.alreadyReported)
    if (line == "missing " + subject) return true;
  return false;
}

}  // namespace

bool FolderFileMissing(const FolderFiles &folder, const std::string &file, std::string &problem) {
  if (folder.files.count(file)) return false;
  auto unreadable = folder.unreadable.find(file);
  problem = "cannot read the file: " +
            (unreadable != folder.unreadable.end() ? unreadable->second : std::string("not in the folder"));
  return true;
}

bool PackAndCheck(const std::vector<uint8_t> &templateBytes, const std::string &templateName, LibraryKind kind,
                  const std::vector<PeResourceData> &resources, const PackOrigins &origins,
                  const PackRunner &runner, PackOutcome &outcome) {
  std::vector<std::string> &problems = outcome.problems;
  outcome.resourceCount = resources.size();
  if (resources.empty()) {
    outcome.error = "nothing to pack: no file of the folder could be used";
    return false;
  }
  std::vector<uint8_t> packed;
  std::string error;
  const std::string what = kind == LibraryKind::kSkin ? "a skin" : "an emoticon";
  if (!PeReplaceResources(templateBytes, resources, packed, error)) {
    outcome.error = templateName + ": not " + what + " template: " + error;
    return false;
  }
  {
    Library library;
    // Staged, the library is opened under its file's path, so that the
    // system's loader runs it; in memory under a name no file has, so that
    // a loader of files can never take the template for it.
    std::string name = "(packed " + templateName + ")";
    if (runner.stage && !runner.stage(runner.context, packed, name, error)) {
      outcome.error = error;
      return false;
    }
    if (OpenLibraryBytes(name, packed, library, error)) {
      if (DetectKind(library) != kind) {
        problems.push_back(origins.fallback + ": the packed library is not " + what + " library");
      } else {
        CheckReport report = CheckLibrary(library, runner.code);
        for (const std::string &v : report.violations)
          if (!Repeats(origins, v)) problems.push_back(Place(origins, v) + ": " + v);
        outcome.notes = report.notes;
      }
    } else {
      if (error.compare(0, name.size() + 2, name + ": ") == 0) error.erase(0, name.size() + 2);
      problems.push_back(origins.fallback + ": " + error);
    }
  }  // the module is let go of here, before the front end moves or removes its file
  if (!problems.empty()) return false;
  outcome.bytes = std::move(packed);
  return true;
}
