// skintool check LIB [--no-run]: one line per violation, then the verdict.
// Without --no-run skintool.exe runs the library's code once its data has
// passed, guarded (library_runner.h); with it, or natively, the skin code
// linked in serves its resources.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/skinkit/check.h"
#include "tools/skinkit/library.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/library_runner.h"
#include "tools/skintool/print_findings.h"

int RunCheck(int argc, char **argv) {
  const char *path = nullptr;
  bool run = true;
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "--no-run") == 0) run = false;
    else if (argv[i][0] == '-' || path) return PrintUsage("check");
    else path = argv[i];
  }
  if (!path) return PrintUsage("check");
  Library library;
  std::string error;
  if (!OpenLibraryFile(path, library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  CheckReport report = CheckLibrary(library, run ? &SkintoolLibraryRunner() : &SkintoolDataRunner());
  if (!run) report.notes.push_back("the library's code not run (--no-run): its resources judged by skintool's skin code");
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
