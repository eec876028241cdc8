// libFuzzer target: any input is a skin.ini. What it gives is written back
// as unpack writes skin.ini and read again: every value given and usable
// must come back as the same record, with nothing new refused.
#include <string>
#include <vector>

// skinkit's headers first: the oracle's Finding() then hides skinkit's
// record of that name, which this target does not use by name.
#include "tools/skinkit/skin_folder.h"
#include "fuzz/library_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SkinIni first, second;
  FindingList problems, again;
  ParseSkinIni(std::string(data, data + size), first, problems);
  std::string written = FormatSkinIni(first);
  ParseSkinIni(written, second, again);
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    if (first.entries[i].line <= 0) continue;  // not given, or refused: nothing to keep
    if (second.entries[i].line <= 0)
      Finding(std::string("'") + value.name + "' is lost when written back" +
              (again.empty() ? "" : ": " + FindingText(again.shown[0])));
    if (SkinValueRecord(value, first.entries[i]) != SkinValueRecord(value, second.entries[i]))
      Finding(std::string("'") + value.name + "' changes when written back");
  }
  return 0;
}
