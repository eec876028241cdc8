/*
 * Routes a planned folder to the skin or the emoticon packer.
 */
#include "tools/skinkit/pack_folder.h"

bool PackFolder(const FolderFiles &folder, const FolderPlan &plan, const std::vector<uint8_t> &templateBytes,
                const std::string &templateName, const PackRunner &runner, PackOutcome &outcome) {
  bool packed = false;
  if (plan.kind == LibraryKind::kUnknown)
    outcome.error = plan.refusal, outcome.errorRule = Rule::kFolderKind;
  else if (plan.kind == LibraryKind::kSkin)
    packed = PackSkin(folder, templateBytes, templateName, runner, outcome);
  else
    packed = PackEmoticons(folder, templateBytes, templateName, runner, outcome);
  // Inserted after packing because PackAndCheck assigns `outcome.notes` afresh; notes put there
  // earlier would be lost.
  outcome.notes.insert(outcome.notes.begin(), plan.notes.begin(), plan.notes.end());
  return packed;
}
