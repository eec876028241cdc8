// skintool pack DIR -o SKIN.dll [--template LIB.dll]: prints what pack
// converted and found, and whether the output was written.
#include <cstdio>
#include <string>

#include "tools/skinkit/pack.h"
#include "tools/skintool/commands.h"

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
  bool written = PackSkin(request, outcome);
  for (const std::string &c : outcome.conversions) printf("%s\n", c.c_str());
  for (const std::string &p : outcome.problems) printf("%s\n", p.c_str());
  if (!outcome.error.empty()) fprintf(stderr, "skintool: %s\n", outcome.error.c_str());
  if (!written) {
    fprintf(stderr, "skintool: %s not written\n", request.output.c_str());
    return 1;
  }
  printf("%s: %zu resources, every check passed\n", request.output.c_str(), outcome.resourceCount);
  return 0;
}
