// Unpack: a library written out as the folder pack reads. A skin gives its
// four PNG files exactly as stored and skin.ini; an emoticon library gives
// each bitmap as an RGB PNG named by its id.
#include <string>
#include <vector>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/png_out.h"
#include "tools/skinkit/skin_folder.h"

namespace {

// A resource the folder's file cannot be made from, in the library `name`.
Finding UnpackFinding(const std::string &name, const ResourceKey &type, uint16_t id, const std::string &message) {
  // The finding carries the library's name as its file, since the fault lies in the library and
  // not in a file of the folder.
  Finding f = ResourceFinding(Rule::kUnpack, type, id, message);
  f.file = name;
  return f;
}

// Gathers every missing or unreadable resource instead of stopping at the first, so one run
// reports them all. What it puts in the folder meanwhile is provisional: UnpackLibrary empties the
// folder if there is any problem.
void UnpackSkin(const Library &library, const std::string &name, UnpackOutcome &outcome) {
  FindingList &problems = outcome.problems;
  for (const SkinFolderImage &image : kSkinFolderImages) {
    const uint8_t *data;
    size_t size;
    if (!FindResourceData(library, kTypeRcdata, image.id, data, size)) {
      problems.push_back(UnpackFinding(name, kTypeRcdata, image.id,
                                       "no RCDATA " + std::to_string(image.id) + " for " + image.file));
      continue;
    }
    // The stored bytes are copied without decoding, so the PNG file is identical to the resource.
    outcome.folder.files[image.file].assign(data, data + size);
  }
  // Entries are filled by the index of kSkinFolderValues, the same index FormatSkinIni goes by.
  SkinIni ini;
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const uint8_t *data;
    size_t size;
    std::string problem;
    if (!FindResourceData(library, *value.type, value.id, data, size))
      problems.push_back(UnpackFinding(name, *value.type, value.id,
                                       "no " + value.type->ToString() + " " + std::to_string(value.id) + " for '" +
                                           value.name + "'"));
    else if (!SkinValueFromRecord(value, data, size, ini.entries[i], problem))
      problems.push_back(UnpackFinding(name, *value.type, value.id, problem));
  }
  // Formatted even after a failed value; that text never gets out, because the recorded problem
  // makes UnpackLibrary discard the folder.
  std::string text = FormatSkinIni(ini);
  outcome.folder.files[kSkinIniFile].assign(text.begin(), text.end());
}

// Each id in the range must be present and readable; a bad one is recorded and the loop goes on to
// the next.
void UnpackEmoticons(const Library &library, const std::string &name, UnpackOutcome &outcome) {
  for (uint16_t id = kFirstEmoticon; id <= kLastEmoticon; ++id) {
    std::string subject = "BITMAP " + std::to_string(id);
    const uint8_t *data;
    size_t size;
    Image image;
    std::string error;
    if (!FindResourceData(library, kTypeBitmap, id, data, size)) {
      outcome.problems.push_back(UnpackFinding(name, kTypeBitmap, id, subject + ": missing"));
      continue;
    }
    if (!ImageFromDibResource(data, size, image, error)) {
      outcome.problems.push_back(UnpackFinding(name, kTypeBitmap, id, subject + ": " + error));
      continue;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(image.rgba.size() / 4 * 3);
    // Keeps the first three of every four bytes and drops the alpha: a 2 x 2 image shrinks from 16
    // bytes to 12.
    for (size_t i = 0; i < image.rgba.size(); i += 4) rgb.insert(rgb.end(), &image.rgba[i], &image.rgba[i] + 3);
    // Indexing the map creates the file's entry before encoding starts, so a failed encode still
    // leaves an entry behind until UnpackLibrary clears the folder.
    if (!EncodePng(image.width, image.height, 3, rgb.data(), outcome.folder.files[EmoticonFileName(id)]))
      outcome.problems.push_back(UnpackFinding(name, kTypeBitmap, id, subject + ": cannot encode it as PNG"));
  }
}

}  // namespace

// All or nothing: the result is true only with no problem in `outcome`, so the caller should pass
// one whose problem list is empty.
bool UnpackLibrary(const std::string &name, std::vector<uint8_t> bytes, UnpackOutcome &outcome) {
  Library library;
  std::string error;
  if (!OpenLibraryBytes(name, std::move(bytes), library, error)) {
    outcome.problems.push_back(PlainFinding(Rule::kUnpack, error));
    return false;
  }
  // Findings show the name without its folders.
  std::string shown = BaseName(name);
  outcome.kind = DetectKind(library);
  if (outcome.kind == LibraryKind::kSkin) UnpackSkin(library, shown, outcome);
  else if (outcome.kind == LibraryKind::kEmoticons) UnpackEmoticons(library, shown, outcome);
  else outcome.problems.push_back(FileProblem(Rule::kUnpack, shown, "neither a skin library nor an emoticon library"));
  // One problem is enough to drop every file, so a partial folder is never handed on.
  if (!outcome.problems.empty()) outcome.folder = FolderFiles();
  return outcome.problems.empty();
}
