// skintool unpack LIB.dll DIR [--force].
#include <cstdio>
#include <string>
#include <vector>

#include "tools/skintool/commands.h"
#include "tools/skintool/pack_files.h"
#include "tools/skintool/print_findings.h"

// Reads the command line into an UnpackRequest, leaves the work to UnpackToFolder and turns its
// outcome into messages and an exit code: 0 on success, 1 when it fails. Findings go to stderr,
// the success line to stdout.
int RunUnpack(int argc, char **argv) {
  UnpackRequest request;
  std::vector<std::string> operands;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // Tested before the dash check, which would refuse it; the flag may stand before, between or
    // after the operands.
    if (arg == "--force") request.force = true;
    else if (arg.empty() || arg[0] == '-') return PrintUsage("unpack");
    else operands.push_back(arg);
  }
  if (operands.size() != 2) return PrintUsage("unpack");
  request.library = operands[0];
  request.folder = operands[1];
  UnpackOutcome outcome;
  if (!UnpackToFolder(request, outcome)) {
    PrintFindings(outcome.problems, "skintool", stderr);
    fprintf(stderr, "skintool: nothing written into %s\n", request.folder.c_str());
    return 1;
  }
  if (outcome.kind == LibraryKind::kSkin)
    printf("%s: the four images and skin.ini written\n", request.folder.c_str());
  else
    printf("%s: %zu pictures written\n", request.folder.c_str(), outcome.folder.files.size());
  return 0;
}
