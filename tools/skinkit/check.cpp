// skintool check: which kind of library, then its contract.
#include "tools/skinkit/check.h"

#include <cstdio>
#include <utility>

#include "platform/pe_write.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/skin_imports.h"

// Decides how a library is judged and words findings that the skin and emoticon checks share.
// CheckLibrary tells the kind and has CheckKind run the matching check on the data; only a result
// without violations lets the library's own code be loaded and the check run again. Unexpected
// resources are gathered first with AddUnexpected and turned into lines afterwards by
// ReportUnexpected.
void CheckImports(const Library &library, FindingList &violations) {
  const size_t kShown = 3;
  for (const PeImport &dll : library.pe.imports) {
    const char *known = SkinImportDll(dll.dll);
    if (!known) {
      violations.push_back(
          PlainFinding(Rule::kImports, "imports " + EscapedText(dll.dll) + ": only KERNEL32, USER32 and GDI32 may be"));
      continue;
    }
    std::string refused, allowed;
    size_t count = 0;
    for (const PeImportedFunction &f : dll.functions) {
      // An import by ordinal is refused whatever the DLL, as only names are looked up.
      if (!f.byOrdinal && SkinMayImport(dll.dll, f.name)) continue;
      // count goes up for every refused function, but only the first three are named: five refused
      // give three names and "and 2 more".
      if (count++ < kShown) refused += (count > 1 ? ", " : "") + (f.byOrdinal ? "@" + std::to_string(f.ordinal) : EscapedText(f.name));
    }
    if (!count) continue;
    if (count > kShown) refused += " and " + std::to_string(count - kShown) + " more";
    for (size_t i = 0; i < kSkinImportCount; ++i)
      if (kSkinImports[i].dll == known) allowed += (allowed.empty() ? "" : ", ") + std::string(kSkinImports[i].function);
    violations.push_back(PlainFinding(Rule::kImports, "imports " + refused + " from " + EscapedText(dll.dll) + ": of it only " +
                                                          allowed + " may be imported, by name"));
  }
}

namespace {

// kind must be known by now: anything but kSkin goes to the emoticon check.
CheckReport CheckKind(const Library &library, LibraryKind kind) {
  CheckReport report = kind == LibraryKind::kSkin ? CheckSkinLibrary(library) : CheckEmoticonLibrary(library);
  if (library.isPe) {
    uint32_t expected = PeExpectedChecksum(library.bytes);
    if (library.pe.checksum != expected) {
      char text[96];
      snprintf(text, sizeof text, "PE checksum: got 0x%08X, expected 0x%08X, what the image sums to",
               unsigned(library.pe.checksum), unsigned(expected));
      report.violations.push_back(PlainFinding(Rule::kChecksum, text));
    }
  }
  return report;
}

Finding CodeFinding(const CodeFault &fault) { return PlainFinding(fault.rule, fault.text); }

}  // namespace

CheckReport CheckLibrary(Library &library, const LibraryRunner *runner) {
  CheckReport report;
  LibraryKind kind = DetectKind(library);
  if (kind == LibraryKind::kUnknown) {
    report.violations.push_back(PlainFinding(
        Rule::kLibraryKind,
        "neither a skin library (no note image, no skin records) nor an emoticon library (no bitmaps)"));
    return report;
  }
  // The data first, judged by code of our own over the library's resources
  // where the runner has such: a library's code is code from anywhere, run
  // only once everything that can be judged without it has passed.
  const LibraryRunner *data = !runner || !runner->runsLibraryCode ? runner : runner->asData;
  CodeFault fault;
  // loaded stays false without a data runner, which happens when there is no runner or when one
  // that runs code has no asData; the check below then takes the library as it stands.
  bool loaded = data && LoadLibraryModule(library, *data, fault);
  report = CheckKind(library, kind);
  if (!runner) report.notes.push_back("the library's code not run: checked as data only");
  if (!runner || !runner->runsLibraryCode) {
    if (runner && !loaded) {
      // The load failure goes ahead of what the check found. unshown is carried over by hand, or
      // the count of findings not shown would be lost.
      FindingList first;
      first.push_back(CodeFinding(fault));
      for (Finding &f : report.violations.shown) first.push_back(std::move(f));
      first.unshown += report.violations.unshown;
      report.violations = std::move(first);
    }
    return report;
  }
  if (!report.violations.empty()) {
    report.notes.push_back("the library's code not run: it runs once the checks above pass");
    return report;
  }
  // The first pass may have left its data module loaded; it is released before the other runner
  // loads the library.
  UnloadLibraryModule(library);
  if (!LoadLibraryModule(library, *runner, fault)) {
    report.violations.push_back(CodeFinding(fault));
    return report;
  }
  // The second report replaces the first, which had no violations to keep. codeFailure is read
  // after this call, because the check is what calls the exports.
  CheckReport run = CheckKind(library, kind);
  if (!library.codeFailure.empty()) {
    // What the exports gave before the failure is not worth judging.
    run.violations = FindingList();
    run.violations.push_back(CodeFinding(library.codeFailure));
    run.notes.assign(1, "the skin's exports not checked further: its code failed");
  }
  return run;
}

// The tally's right and bottom are the last pixels hit, while the box ends one past them: hits in
// columns 2 to 5 give a box from 2 to 6.
Finding TallyFinding(Rule rule, const ResourceKey &type, uint16_t id, const PixelTally &tally) {
  Finding finding = LabelledFinding(rule, type, id, tally.Line());
  if (tally.count == 1) PointAtPixel(finding, tally.firstX, tally.firstY);
  else PointAtBox(finding, tally.left, tally.top, tally.right + 1, tally.bottom + 1);
  return finding;
}

namespace {
const size_t kNamesShown = 3, kTypesShown = 4;
}  // namespace

void AddUnexpected(UnexpectedResources &unexpected, const ResourceKey &type, const ResourceKey &name) {
  std::string label = TypeLabel(type);
  // emplace leaves an existing entry alone, so the index given here, the place the next type will
  // take, counts only for a new label. Either way found.first->second leads to the type's entry.
  auto found = unexpected.indexOf.emplace(label, unexpected.types.size());
  if (found.second) unexpected.types.push_back({label, type, name.isId ? name.id : uint16_t(0), {}, 0});
  UnexpectedType &entry = unexpected.types[found.first->second];
  if (entry.firstNames.size() < kNamesShown) entry.firstNames.push_back(NameLabel(name));
  ++entry.count;
}

void ReportUnexpected(const UnexpectedResources &unexpected, const std::string &reason, Rule rule,
                      FindingList &violations) {
  size_t shown = 0, restTypes = 0, restCount = 0;
  for (const UnexpectedType &t : unexpected.types) {
    // Past four types only totals are kept: with six types, the last two share one closing line.
    if (shown == kTypesShown) {
      ++restTypes;
      restCount += t.count;
      continue;
    }
    ++shown;
    std::string line = "unexpected resource " + t.type + " ";
    for (size_t i = 0; i < t.firstNames.size(); ++i) line += (i ? ", " : "") + t.firstNames[i];
    if (t.count > t.firstNames.size()) line += " and " + std::to_string(t.count - t.firstNames.size()) + " more";
    violations.push_back(ResourceFinding(rule, t.key, t.firstId, line + reason));
  }
  if (restTypes)
    violations.push_back(PlainFinding(rule, "unexpected resources of " + std::to_string(restTypes) + " more types, " +
                                                std::to_string(restCount) + " in all" + reason));
}
