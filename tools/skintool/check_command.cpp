// skintool check LIB: one line per violation, then the verdict.
#include <cstdio>
#include <string>

#include "tools/skinkit/check.h"
#include "tools/skinkit/library.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/print_findings.h"

int RunCheck(int argc, char **argv) {
  if (argc != 1 || argv[0][0] == '-') return PrintUsage("check");
  Library library;
  std::string error;
  if (!OpenLibraryFile(argv[0], library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  CheckReport report = CheckLibrary(library);
  std::string name = BaseName(library.path);
  PrintFindings(report.violations, name);
  for (const std::string &n : report.notes) printf("%s: note: %s\n", name.c_str(), n.c_str());
  const char *kind = report.kind == LibraryKind::kSkin        ? "skin library"
                     : report.kind == LibraryKind::kEmoticons ? "emoticon library"
                                                              : "library";
  if (!report.violations.empty()) {
    printf("%s: %zu violation%s (%s)\n", name.c_str(), report.violations.Total(),
           report.violations.Total() == 1 ? "" : "s", kind);
    return 1;
  }
  printf("%s: %s, %zu resources, every check passed%s\n", name.c_str(), kind,
         library.pe.resources.size(), report.notes.empty() ? "" : " (see notes)");
  return 0;
}
