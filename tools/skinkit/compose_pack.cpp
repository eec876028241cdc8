/*
 * Fills one ComposedPack from two separate runs over the same folder; packing goes ahead even when
 * composing fails, so both outcomes are recorded.
 */
#include "tools/skinkit/compose_pack.h"

void ComposeAndPackSkin(const std::string &name, const FolderFiles &folder, const PreviewOptions &options,
                        const std::vector<uint8_t> &templateBytes, const std::string &templateName,
                        const PackRunner &runner, ComposedPack &out) {
  out.composed = ComposeFolder(name, folder, options, out.parts, out.preview, out.composeError);
  out.packed = PackSkin(folder, templateBytes, templateName, runner, out.pack);
}
