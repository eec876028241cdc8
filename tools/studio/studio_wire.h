// The layouts the page writes its inputs in, little-endian throughout: a
// folder's table of files, and skin.ini's values, each keyed by its
// skin.ini name.
#ifndef TOOLS_STUDIO_STUDIO_WIRE_H
#define TOOLS_STUDIO_STUDIO_WIRE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skinkit/skin_ini_edit.h"

// A folder: `count` entries of four uint32 (name pointer, name length,
// bytes pointer, bytes length), each pointer a block. Its names are taken
// at once, and at most one past kFolderNameLimit of them, which tells that
// there are more.
struct FolderTable {
  std::vector<std::string> names;
  std::vector<const uint8_t *> data;
  std::vector<uint32_t> sizes;
};
bool TakeFolderTable(const uint8_t *entries, uint32_t count, FolderTable &folder);

// The folder's files as skintool pack reads them: its names planned first
// (PlanFolder), only the files the plan reads taken and the others' bytes
// let go of at once. A file over its read limit is unreadable, as
// skintool's reading makes it. False with the cause added to `failure`: a
// table that is not one, or a folder of more names than pack looks through.
bool ReadFolderBlocks(const uint8_t *entries, uint32_t count, FolderFiles &folder, FindingList &failure,
                      FolderPlan *plan = nullptr);
extern const char kMalformedFolder[];

// A value of skin.ini: uint32 name length and the name, uint32 `word`,
// four int32 numbers, uint32 text length and the UTF-8 text. `index` is the
// name's in kSkinFolderValues.
struct WireValue {
  size_t index = 0;
  uint32_t word = 0;
  int32_t numbers[4] = {0, 0, 0, 0};
  std::string text;
};

// The values for FormatSkinIni, `word` each one's line (0: not given);
// each name at most once, and a value not named is not given.
bool ReadIniValues(const std::vector<uint8_t> &bytes, SkinIni &ini);

// Edits of skin.ini, `word` each one's form: the text as the author wrote
// it, the four numbers, or the credit's characters; at most one edit per
// value of the contract, each written on one line.
enum EditForm : uint32_t { kWritten = 0, kNumbers = 1, kCredit = 2 };
bool ReadIniEdits(const std::vector<uint8_t> &bytes, std::vector<SkinIniEdit> &edits);

#endif  // TOOLS_STUDIO_STUDIO_WIRE_H
