/*
 * Decodes the blocks the page passes in: a folder as a table of names and data pointers, and
 * skin.ini values or edits as a run of records. One bounded reader serves both layouts, and input
 * that does not fit its layout makes the call return false. The folder path also takes over the
 * file blocks, keeping those the plan reads and releasing those it passes over.
 */
#include "tools/studio/studio_wire.h"

#include <cstring>
#include <set>
#include <utility>

#include "tools/skinkit/pack_check.h"
#include "tools/studio/studio_blocks.h"

namespace {

// Reads the layouts' fields in order, each bounded by what is left.
struct WireReader {
  const std::vector<uint8_t> &bytes;
  // Never goes past bytes.size(), so the subtractions below cannot wrap.
  size_t at = 0;

  bool Word(uint32_t &value) {
    if (bytes.size() - at < 4) return false;
    // Lowest byte first: the hex bytes 10 01 00 00 read as 0x110, which is 272.
    value = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
            uint32_t(bytes[at + 3]) << 24;
    at += 4;
    return true;
  }
  bool Text(std::string &text) {
    uint32_t length;
    // Compared with what is left, since at + length could wrap where size_t has 32 bits.
    if (!Word(length) || length > bytes.size() - at) return false;
    text.assign(bytes.begin() + long(at), bytes.begin() + long(at + length));
    at += length;
    return true;
  }
  bool Done() const { return at == bytes.size(); }
};

// The index of the value skin.ini names `name`, or kSkinFolderValueCount.
size_t ValueIndex(const std::string &name) {
  for (size_t i = 0; i < kSkinFolderValueCount; ++i)
    if (name == kSkinFolderValues[i].name) return i;
  return kSkinFolderValueCount;
}

// Every record of the block, each naming a value of the contract, and no
// more records than the contract has values.
bool ReadWireValues(const std::vector<uint8_t> &bytes, std::vector<WireValue> &values) {
  WireReader reader{bytes};
  while (!reader.Done()) {
    if (values.size() >= kSkinFolderValueCount) return false;
    WireValue value;
    std::string name;
    uint32_t numbers[4];
    // A record is a name, one word, four numbers and a text, both strings led by their length: 28
    // bytes plus the characters.
    if (!reader.Text(name) || !reader.Word(value.word) || !reader.Word(numbers[0]) || !reader.Word(numbers[1]) ||
        !reader.Word(numbers[2]) || !reader.Word(numbers[3]) || !reader.Text(value.text))
      return false;
    value.index = ValueIndex(name);
    if (value.index == kSkinFolderValueCount) return false;
    for (int i = 0; i < 4; ++i) value.numbers[i] = int32_t(numbers[i]);
    values.push_back(std::move(value));
  }
  return true;
}

}  // namespace

bool TakeFolderTable(const uint8_t *entries, uint32_t count, FolderTable &folder) {
  // One past the limit is enough for ReadFolderBlocks to see that there are too many files.
  if (count > kFolderNameLimit + 1) count = kFolderNameLimit + 1;
  std::vector<uint8_t> table = Take(entries, count * 16u);
  if (table.size() != size_t(count) * 16) return false;
  WireReader reader{table};
  while (!reader.Done()) {
    uint32_t name, nameSize, data, dataSize;
    // The size check above leaves whole entries of 16 bytes, so these four reads cannot fail.
    reader.Word(name), reader.Word(nameSize), reader.Word(data), reader.Word(dataSize);
    // The name's block is used up here; the data stays in its own block, known by pointer until
    // ReadFolderBlocks takes it.
    folder.names.push_back(TakeText(reinterpret_cast<const uint8_t *>(uintptr_t(name)), nameSize));
    folder.data.push_back(reinterpret_cast<const uint8_t *>(uintptr_t(data)));
    folder.sizes.push_back(dataSize);
  }
  return true;
}

const char kMalformedFolder[] = "the folder's files are malformed";

bool ReadFolderBlocks(const uint8_t *entries, uint32_t count, FolderFiles &folder, FindingList &failure,
                      FolderPlan *plan) {
  FolderTable table;
  Finding malformed = PlainFinding(Rule::kFileRead, kMalformedFolder);
  if (!TakeFolderTable(entries, count, table)) return failure.push_back(malformed), false;
  FolderPlan planned = PlanFolder(table.names);
  std::set<std::string> read(planned.read.begin(), planned.read.end());
  bool whole = table.names.size() <= kFolderNameLimit;
  for (size_t i = 0; i < table.names.size(); ++i) {
    const std::string &name = table.names[i];
    size_t limit = name == kSkinIniFile ? kSkinIniLimit : kImageFileLimit;
    if (!whole || !read.count(name)) {
      // Taking the block over and discarding the result frees its memory.
      Take(table.data[i], 0);
      continue;
    }
    // Take gives empty bytes for an unknown pointer, which would pass for an empty file. A block
    // listed twice also stops here, since its first use took it.
    if (!Given(table.data[i])) return failure.push_back(malformed), false;
    if (table.sizes[i] > limit) {
      Take(table.data[i], 0);
      folder.unreadable[name] = TooLargeReason(limit);
      continue;
    }
    folder.files[name] = Take(table.data[i], table.sizes[i]);
  }
  // Refused only after the loop, which has by then released the data block of each listed file.
  if (!whole) return failure.push_back(PlainFinding(Rule::kFolderKind, "the folder " + planned.refusal)), false;
  if (plan) *plan = std::move(planned);
  return true;
}

bool ReadIniValues(const std::vector<uint8_t> &bytes, SkinIni &ini) {
  std::vector<WireValue> values;
  if (!ReadWireValues(bytes, values)) return false;
  bool seen[kSkinFolderValueCount] = {};
  for (const WireValue &value : values) {
    // A value named twice fails the block, though entries before it are already in `ini`. Values
    // not named keep what `ini` held.
    if (seen[value.index]) return false;
    seen[value.index] = true;
    SkinIni::Entry &entry = ini.entries[value.index];
    entry.line = int32_t(value.word);
    memcpy(entry.numbers, value.numbers, sizeof entry.numbers);
    entry.text = value.text;
  }
  return true;
}

bool ReadIniEdits(const std::vector<uint8_t> &bytes, std::vector<SkinIniEdit> &edits) {
  std::vector<WireValue> values;
  if (!ReadWireValues(bytes, values)) return false;
  for (const WireValue &value : values) {
    // The word is the kind of edit here, not a line number as in ReadIniValues.
    if (value.word > kCredit) return false;
    SkinIni::Entry entry;
    memcpy(entry.numbers, value.numbers, sizeof entry.numbers);
    entry.text = value.text;
    SkinIniEdit edit;
    edit.index = value.index;
    // A kWritten edit brings its finished text; for the other kinds SkinValueText makes it from
    // the numbers and text.
    edit.written = value.word == kWritten ? value.text : SkinValueText(kSkinFolderValues[value.index], entry);
    // A value is one line; a credit's line breaks are written as escapes.
    if (edit.written.find_first_of("\r\n") != std::string::npos) return false;
    edits.push_back(std::move(edit));
  }
  return true;
}
