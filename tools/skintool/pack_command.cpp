// skintool pack DIR -o LIB.dll [--template LIB.dll]: prints what pack
// converted and found, and whether the output was written.
#include <cstdio>
#include <string>

#include "tools/skintool/commands.h"
#include "tools/skintool/print_findings.h"
#include "tools/skintool/pack_files.h"

namespace {

bool ParsePackArguments(int argc, char **argv, PackRequest &a) {
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) a.output = argv[++i];
    else if (arg == "--template" && i + 1 < argc) a.templatePath = argv[++i];
    else if (arg.empty() || arg[0] == '-' || !a.folder.empty()) return false;
    else a.folder = arg;
  }
  return !a.folder.empty() && !a.output.empty();
}

}  // namespace

int RunPack(int argc, char **argv) {
  PackRequest request;
  if (!ParsePackArguments(argc, argv, request)) return PrintUsage("pack");
  PackOutcome outcome;
  LibraryKind kind;
  bool written = PackFolderToFile(request, outcome, kind);
  for (const std::string &c : outcome.conversions) printf("%s\n", c.c_str());
  PrintFindings(outcome.problems, "");
  for (const std::string &n : outcome.notes) printf("note: %s\n", n.c_str());
  fflush(stdout);  // the problems before the verdict, in one stream or two
  if (!outcome.error.empty()) fprintf(stderr, "skintool: %s\n", outcome.error.c_str());
  if (!written) {
    fprintf(stderr, "skintool: %s not written\n", request.output.c_str());
    return 1;
  }
  printf("%s: %s library, %zu resources, every check passed\n", request.output.c_str(),
         kind == LibraryKind::kSkin ? "skin" : "emoticon", outcome.resourceCount);
  return 0;
}
