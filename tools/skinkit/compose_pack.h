// A skin folder as an editor shows it: the note composed from its files as
// they are, whatever checks they fail, and the folder packed as pack packs
// it, whose findings are the checks.
#ifndef TOOLS_SKINKIT_COMPOSE_PACK_H
#define TOOLS_SKINKIT_COMPOSE_PACK_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/pack.h"
#include "tools/skinkit/preview.h"

struct ComposedPack {
  SkinParts parts;
  Preview preview;
  bool composed = false;
  std::string composeError;  // why there is no note, when not composed
  PackOutcome pack;
  bool packed = false;  // every check passed: `pack.bytes` is the library
};

// `name` names the folder in the note's messages; the template packs it as
// PackSkin packs.
void ComposeAndPackSkin(const std::string &name, const FolderFiles &folder, const PreviewOptions &options,
                        const std::vector<uint8_t> &templateBytes, const std::string &templateName,
                        const PackRunner &runner, ComposedPack &out);

#endif  // TOOLS_SKINKIT_COMPOSE_PACK_H
