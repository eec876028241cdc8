// A skin as a folder a skin author edits: note.png, icons.png, glyphs.png,
// buttons.png and skin.ini, which holds the layout records by readable
// names and the settings records. The tables here tie each file and each
// skin.ini name to its resource; pack and unpack both go by them.
#ifndef TOOLS_SKINKIT_SKIN_FOLDER_H
#define TOOLS_SKINKIT_SKIN_FOLDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "tools/skinkit/contract.h"
#include "tools/skinkit/finding.h"

// What skin.ini gives for each entry of kSkinFolderValues, by index.
struct SkinIni {
  struct Entry {
    int line = 0;  // 0: not given
    int32_t numbers[4] = {0, 0, 0, 0};
    std::string text;  // the credit line, UTF-8
    // The value as written after '=' (trimmed), read or not, and where it
    // lies in the text read, in bytes: an editor rewrites it alone.
    std::string given;
    size_t givenAt = 0;
  };
  Entry entries[kSkinFolderValueCount];
  // The reader's own count of its work, a step a line and a byte, so that
  // tests can show it grows with the text alone.
  uint64_t steps = 0;
};

// Reads skin.ini; each problem a finding on skin.ini and its line, about
// the value the line names when it names one.
void ParseSkinIni(const std::string &text, SkinIni &ini, FindingList &problems);
// skin.ini as unpack writes it, with a comment naming each resource.
std::string FormatSkinIni(const SkinIni &ini);
// One value as FormatSkinIni writes it after "name = ".
std::string SkinValueText(const SkinFolderValue &value, const SkinIni::Entry &entry);

// The record a value is stored as (16 bytes for a rectangle and the count,
// 4 for the colour and the integer, 256 for the credit line).
std::vector<uint8_t> SkinValueRecord(const SkinFolderValue &value, const SkinIni::Entry &entry);
// The other way; false with `problem` set when the record holds what
// skin.ini cannot say.
bool SkinValueFromRecord(const SkinFolderValue &value, const uint8_t *data, size_t size, SkinIni::Entry &entry,
                         std::string &problem);

#endif  // TOOLS_SKINKIT_SKIN_FOLDER_H
