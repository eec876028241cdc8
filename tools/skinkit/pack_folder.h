// Pack of a folder whose names are planned (PlanFolder): the one flow from
// a folder's files to a library, for every front end.
#ifndef TOOLS_SKINKIT_PACK_FOLDER_H
#define TOOLS_SKINKIT_PACK_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/pack.h"

// The folder packed as its plan's kind says, with the template; the plan's
// notes of files passed over come first in `outcome.notes`. A plan that
// refuses the folder packs nothing: `outcome.error` is its refusal.
bool PackFolder(const FolderFiles &folder, const FolderPlan &plan, const std::vector<uint8_t> &templateBytes,
                const std::string &templateName, const PackRunner &runner, PackOutcome &outcome);

#endif  // TOOLS_SKINKIT_PACK_FOLDER_H
