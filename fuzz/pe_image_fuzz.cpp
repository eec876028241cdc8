// libFuzzer target: any input is a library file. skintool opens it as info,
// check and unpack do (the PE reader, or the .res reader), runs those
// commands on it, and the writer replaces its resources with a small fixed
// set and sets their code page (fuzz/library_oracle.h). Sanitizers catch
// memory faults; the target aborts on a status other than 0, 1 or 2, and
// on a written library that does not parse, carries a stale checksum or
// does not hold what was written.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/library_oracle.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::string problem = WriterProblem(bytes);
  if (!problem.empty()) Finding(problem);
  // The commands read files: the input is one in the scratch folder.
  const std::string &scratch = ScratchFolder();
  std::string library = scratch + "/input.dll", folder = scratch + "/unpacked";
  if (!WriteWholeFile(library, bytes)) Finding("cannot write " + library);
  RunQuietly(RunInfo, {library});
  RunQuietly(RunCheck, {library});
  if (RunQuietly(RunUnpack, {library, folder}) == 0) {
    for (const char *name : {"note.png", "icons.png", "glyphs.png", "buttons.png", "skin.ini"})
      remove(JoinPath(folder, name).c_str());
    rmdir(folder.c_str());
  }
  remove(library.c_str());
  return 0;
}
