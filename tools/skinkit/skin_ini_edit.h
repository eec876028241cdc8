// skin.ini edited in place: each value an editor changes rewritten where
// the author wrote it, every other byte as it was.
#ifndef TOOLS_SKINKIT_SKIN_INI_EDIT_H
#define TOOLS_SKINKIT_SKIN_INI_EDIT_H

#include <cstddef>
#include <string>
#include <vector>

struct SkinIniEdit {
  size_t index = 0;     // of kSkinFolderValues
  std::string written;  // the value's text as it is to stand after '=': one line
};

// `text` with the edits made: the last edit of a value wins; a value the
// text does not give is added at its end. The text is read as ParseSkinIni
// reads it, whatever it fails.
std::string EditSkinIni(const std::string &text, const std::vector<SkinIniEdit> &edits);

#endif  // TOOLS_SKINKIT_SKIN_INI_EDIT_H
