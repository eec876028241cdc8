// libFuzzer target: any input is a template for skintool pack, which packs
// a fixed good skin folder into it: the folder that unpack makes of the
// built skin library (BREVANE_SKIN_DLL, a path the build gives). The
// target aborts on a status other than 0, 1 or 2, and when pack writes a
// library that does not parse, carries a stale checksum or does not hold
// the folder's resources.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/library_oracle.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"

namespace {

struct Setup {
  std::string folder, templatePath, output;
  std::vector<PeResourceData> resources;  // what a packed library holds
};

const Setup &FixedFolder() {
  static const Setup setup = [] {
    Setup s;
    s.folder = ScratchFolder() + "/skin";
    s.templatePath = ScratchFolder() + "/template.dll";
    s.output = ScratchFolder() + "/packed.dll";
    if (RunQuietly(RunUnpack, {BREVANE_SKIN_DLL, s.folder, "--force"}) != 0)
      Finding(std::string("cannot unpack ") + BREVANE_SKIN_DLL + " (build the windows preset first)");
    // The resources pack makes of the folder, as a packed good template holds them.
    if (RunQuietly(RunPack, {s.folder, "-o", s.output, "--template", BREVANE_SKIN_DLL}) != 0)
      Finding("the folder does not pack");
    std::vector<uint8_t> packed;
    ReadWholeFile(s.output, packed);
    remove(s.output.c_str());
    PeImage image = ParsePeImage(packed.data(), packed.size());
    for (const PeResource &r : image.resources)
      s.resources.push_back({r.type, r.name, r.language, r.codePage,
                             std::vector<uint8_t>(packed.begin() + long(r.dataOffset),
                                                  packed.begin() + long(r.dataOffset + r.size))});
    return s;
  }();
  return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Setup &setup = FixedFolder();
  if (!WriteWholeFile(setup.templatePath, std::vector<uint8_t>(data, data + size)))
    Finding("cannot write " + setup.templatePath);
  int status = RunQuietly(RunPack, {setup.folder, "-o", setup.output, "--template", setup.templatePath});
  std::vector<uint8_t> packed;
  bool written = ReadWholeFile(setup.output, packed);
  if (written != (status == 0)) Finding("pack exited " + std::to_string(status) + (written ? " and wrote" : " and wrote nothing"));
  std::string problem = written ? WrittenLibraryProblem(packed, setup.resources) : "";
  if (!problem.empty()) Finding(problem);
  remove(setup.output.c_str());
  remove(setup.templatePath.c_str());
  return 0;
}
