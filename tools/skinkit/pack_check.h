// What PackSkin and PackEmoticons share: the resource section written into
// the template, and the packed library checked as skintool check checks it,
// each finding put on the file or the skin.ini line it came from.
#ifndef TOOLS_SKINKIT_PACK_CHECK_H
#define TOOLS_SKINKIT_PACK_CHECK_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/pe_write.h"
#include "tools/skinkit/pack.h"

// Where each resource came from, so that a finding about it names the file
// or the line of skin.ini to mend.
struct PackOrigin {
  std::string file;  // "skin.ini", "note.png"
  int line = 0;      // of skin.ini
};
using PackSubject = std::pair<std::string, uint16_t>;  // {"DORV_DIM", 25011}
struct PackOrigins {
  std::map<PackSubject, PackOrigin> bySubject;
  std::set<PackSubject> alreadyReported;  // subjects with a problem of their own
  std::string fallback;                   // the template's name
};

// Builds the library from the template and `resources` and checks it; the
// outcome's bytes are set only when nothing is wrong. Nothing is built when
// no resource could be made.
bool PackAndCheck(const std::vector<uint8_t> &templateBytes, const std::string &templateName, LibraryKind kind,
                  const std::vector<PeResourceData> &resources, const PackOrigins &origins,
                  const PackRunner &runner, PackOutcome &outcome);

// "cannot read the file: <reason>" for a file the folder lacks, the front
// end could not read or that is larger than `limit` (the words skintool's
// reading gives); false when the file is there.
// "larger than 16777216 bytes": why a file past its read limit is not read.
std::string TooLargeReason(size_t limit);
bool FolderFileMissing(const FolderFiles &folder, const std::string &file, size_t limit, std::string &problem);

#endif  // TOOLS_SKINKIT_PACK_CHECK_H
