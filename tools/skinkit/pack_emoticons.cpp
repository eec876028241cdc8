// Pack of an emoticon folder: each picture becomes the bitmap resource of
// its id, in the template's header and row padding for that id, so that
// the three header variants of the set stay where they belong.
#include <cstring>
#include <string>
#include <vector>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/pack_check.h"

namespace {

const size_t kHeaderSize = kEmoticonHeaderSize, kStride = kEmoticonStride;
const size_t kResourceSize = kEmoticonResourceSize;

// Assembles the value byte by byte, so the data needs no alignment. The result is signed because a
// height can be negative: EE FF FF FF gives -18.
int32_t Le32(const uint8_t *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The template's bitmap of `id` when it is one a picture can be written
// into: 1,048 bytes, 18 x 18 at 24 bits, uncompressed.
const PeResource *TemplateBitmap(const Library &library, uint16_t id) {
  std::vector<const PeResource *> found = FindResources(library, kTypeBitmap, IdKey(id));
  // The exact size is checked before any header field is read, so the offsets below stay inside
  // the resource.
  if (found.empty() || found[0]->size != kResourceSize) return nullptr;
  const uint8_t *h = ResourceData(library, *found[0]);
  if (!h || Le32(h) != int32_t(kHeaderSize) || Le32(h + 4) != kEmoticonSide) return nullptr;
  int32_t height = Le32(h + 8);
  if ((height != kEmoticonSide && height != -kEmoticonSide) || (h[14] | h[15] << 8) != 24 || Le32(h + 16) != 0)
    return nullptr;
  return found[0];
}

}  // namespace

bool PackEmoticons(const FolderFiles &folder, const std::vector<uint8_t> &templateBytes,
                   const std::string &templateName, const PackRunner &runner, PackOutcome &outcome) {
  Library base;
  std::string error;
  if (!OpenLibraryBytes(templateName, templateBytes, base, error)) {
    outcome.error = error;
    outcome.errorRule = Rule::kTemplate;
    return false;
  }
  PackOrigins origins;
  origins.fallback = templateName;
  std::vector<PeResourceData> resources;
  for (uint16_t id = kFirstEmoticon; id <= kLastEmoticon; ++id) {
    std::string file = EmoticonFileName(id);
    PackSubject subject = {TypeLabel(kTypeBitmap), id};
    origins.bySubject[subject] = {file, 0};
    const PeResource *model = TemplateBitmap(base, id);
    // An unusable template bitmap ends the whole pack, whereas a bad picture is recorded below and
    // the loop goes on to the next id.
    if (!model) {
      outcome.error = templateName + ": not an emoticon template (bitmap " + std::to_string(id) + "): " +
                      RuleOf(Rule::kEmoticonSize).text;
      outcome.errorRule = Rule::kTemplate;
      return false;
    }
    AuthorPng png;
    std::string problem;
    Rule rule = Rule::kFileRead;
    if (!FolderFileMissing(folder, file, kImageFileLimit, problem)) {
      rule = Rule::kAuthorPng;
      ReadAuthorPng(folder.files.at(file), kEmoticonSide, kEmoticonSide, png, problem);
    }
    // `problem` decides, not a return value: either step above leaves its text there, and `rule`
    // tells which step it was.
    if (!problem.empty()) {
      Finding f = ResourceFinding(rule, kTypeBitmap, id, problem);
      f.file = file;
      outcome.problems.push_back(std::move(f));
      origins.alreadyReported.insert(subject);
      continue;
    }
    const uint8_t *data = ResourceData(base, *model);
    // Starts from a copy of the template's bitmap, so the header and the two padding bytes after a
    // row's 54 colour bytes stay as they were.
    std::vector<uint8_t> bitmap(data, data + kResourceSize);
    bool bottomUp = Le32(data + 8) > 0;
    for (int y = 0; y < kEmoticonSide; ++y) {
      // With a positive height the last row is stored first: picture row 0 goes to stored row 17,
      // at byte 40 + 56 * 17 = 992.
      uint8_t *row = &bitmap[kHeaderSize + kStride * size_t(bottomUp ? kEmoticonSide - 1 - y : y)];
      for (int x = 0; x < kEmoticonSide; ++x) {
        const uint8_t *p = &png.rgba[(size_t(y) * kEmoticonSide + size_t(x)) * 4];
        // RGBA becomes BGR; alpha is dropped, as 24 bits have no room for it.
        row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
      }
    }
    resources.push_back({kTypeBitmap, IdKey(id), model->language, model->codePage, std::move(bitmap)});
  }
  // Problems recorded above are still in `outcome`, so this returns false for them even if the
  // packed library itself passes.
  return PackAndCheck(templateBytes, templateName, LibraryKind::kEmoticons, resources, origins, runner, outcome);
}
