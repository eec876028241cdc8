#include "tools/skinkit/pack_check.h"

#include "tools/skinkit/check.h"

namespace {

// The file, and the line of skin.ini, a finding of the packed library's
// check comes from: its subject's origin, else the template.
void Place(const PackOrigins &origins, Finding &finding) {
  auto origin = origins.bySubject.find({finding.type, finding.id});
  if (origin == origins.bySubject.end() || finding.type.empty()) {
    finding.file = origins.fallback;
    return;
  }
  finding.file = origin->second.file;
  finding.line = origin->second.line;
}

// "missing X" for a resource that pack left out because of a problem it
// has named already.
bool Repeats(const PackOrigins &origins, const Finding &finding) {
  return finding.rule == Rule::kResourceMissing && origins.alreadyReported.count({finding.type, finding.id});
}

}  // namespace

std::string TooLargeReason(size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

bool FolderFileMissing(const FolderFiles &folder, const std::string &file, size_t limit, std::string &problem) {
  auto found = folder.files.find(file);
  if (found != folder.files.end() && found->second.size() <= limit) return false;
  auto unreadable = folder.unreadable.find(file);
  problem = "cannot read the file: " +
            (found != folder.files.end()          ? TooLargeReason(limit)
             : unreadable != folder.unreadable.end() ? unreadable->second
                                                     : std::string("not in the folder"));
  return true;
}

bool PackAndCheck(const std::vector<uint8_t> &templateBytes, const std::string &templateName, LibraryKind kind,
                  const std::vector<PeResourceData> &resources, const PackOrigins &origins,
                  const PackRunner &runner, PackOutcome &outcome) {
  FindingList &problems = outcome.problems;
  outcome.resourceCount = resources.size();
  if (resources.empty()) {
    outcome.error = "nothing to pack: no file of the folder could be used";
    outcome.errorRule = Rule::kFolderKind;
    return false;
  }
  std::vector<uint8_t> packed;
  std::string error;
  const std::string what = kind == LibraryKind::kSkin ? "a skin" : "an emoticon";
  if (!PeReplaceResources(templateBytes, resources, packed, error)) {
    outcome.error = templateName + ": not " + what + " template: " + error;
    outcome.errorRule = Rule::kTemplate;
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
      outcome.errorRule = Rule::kLoads;
      return false;
    }
    LibraryOpenFault fault;
    if (OpenLibraryBytes(name, packed, library, fault)) {
      if (DetectKind(library) != kind) {
        Finding f = PlainFinding(Rule::kTemplate, "the packed library is not " + what + " library");
        f.file = origins.fallback;
        problems.push_back(std::move(f));
      } else {
        CheckReport report = CheckLibrary(library, runner.code);
        for (const Finding &v : report.violations) {
          if (Repeats(origins, v)) continue;
          Finding placed = v;
          Place(origins, placed);
          problems.push_back(std::move(placed));
        }
        problems.unshown += report.violations.unshown;
        outcome.notes = report.notes;
        for (const std::string &note : report.notes) outcome.unchecked.push_back(PlainFinding(Rule::kNotChecked, note));
      }
    } else {
      Finding f = PlainFinding(Rule::kLoads, fault.text);
      f.file = origins.fallback;
      problems.push_back(std::move(f));
    }
  }  // the module is let go of here, before the front end moves or removes its file
  if (!problems.empty()) return false;
  outcome.bytes = std::move(packed);
  return true;
}
