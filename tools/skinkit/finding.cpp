/*
 * Builds findings and writes them out as text. The builders start from PlainFinding and add what
 * they know: a subject looked up in the contract's tables, a label, a file or a box. FindingText
 * then puts together place, label and message, in that order, leaving out those that are empty.
 * FindingList keeps findings in the order they arrive until it is full, and from then on only
 * counts.
 */
#include "tools/skinkit/finding.h"

#include <utility>

#include "tools/skinkit/library.h"
#include "tools/skinkit/skin_records.h"

Finding ResourceFinding(Rule rule, const ResourceKey &type, uint16_t id, const std::string &message) {
  Finding finding = PlainFinding(rule, message);
  finding.type = TypeLabel(type);
  finding.id = id;
  // The skin's records are looked up first, then its images, then the emoticon range. A type and
  // id found in none of them is a resource that does not belong.
  const SkinFolderValue *value = FindSkinValue(type, id);
  if (value) finding.subject = value->kind == SkinValueKind::kRect ? Subject::kRect : Subject::kSetting;
  else if (type == kTypeRcdata && FindSkinImage(id)) finding.subject = Subject::kImage;
  else if (type == kTypeBitmap && id >= kFirstEmoticon && id <= kLastEmoticon) finding.subject = Subject::kEmoticon;
  else finding.subject = Subject::kResource;
  return finding;
}

Finding LabelledFinding(Rule rule, const ResourceKey &type, uint16_t id, const std::string &message) {
  Finding finding = ResourceFinding(rule, type, id, message);
  finding.label = Label::kId;
  return finding;
}

Finding RectFinding(Rule rule, uint16_t id, const RECT &held, const std::string &message) {
  Finding finding = ResourceFinding(rule, kTypeDim, id, message);
  finding.label = Label::kValue;
  finding.value = held;
  // The box is the rectangle as the record holds it, not clipped or put in order: (12, 49, 290,
  // 170) points past the edge of a note 200 pixels wide.
  PointAtBox(finding, held.left, held.top, held.right, held.bottom);
  return finding;
}

Finding PlainFinding(Rule rule, const std::string &message) {
  Finding finding;
  finding.rule = rule;
  finding.message = message;
  return finding;
}

Finding FileProblem(Rule rule, const std::string &file, const std::string &message) {
  Finding finding = PlainFinding(rule, message);
  finding.file = file;
  return finding;
}

void PointAtBox(Finding &finding, int left, int top, int right, int bottom) {
  finding.hasBox = true;
  finding.box = RECT{left, top, right, bottom};
}

void PointAtPixel(Finding &finding, int x, int y) {
  finding.hasPixel = true;
  finding.pixelX = x, finding.pixelY = y;
}

void FindingList::push_back(Finding finding) {
  if (shown.size() < kFindingsShown) shown.push_back(std::move(finding));
  else ++unshown;
}

std::string FindingLabel(const Finding &finding) {
  if (finding.label == Label::kNone) return "";
  std::string label = finding.type + " " + std::to_string(finding.id);
  if (finding.label == Label::kValue) return label + " (" + RectText(finding.value) + ")";
  // An image id the contract does not know gets the plain label, type and id, without a name in
  // brackets.
  const SkinFolderImage *image = finding.label == Label::kImage ? FindSkinImage(finding.id) : nullptr;
  return image ? label + " (" + image->label + ")" : label;
}

std::string FindingText(const Finding &finding) {
  std::string label = FindingLabel(finding);
  // The record's wording is for a finding placed outside skin.ini; where there is none, the one
  // message serves both places.
  const std::string &message =
      finding.recordMessage.empty() || finding.file == kSkinIniFile ? finding.message : finding.recordMessage;
  std::string said = label.empty() ? message : label + ": " + message;
  if (finding.file.empty()) return said;
  return finding.file + (finding.line ? ":" + std::to_string(finding.line) : std::string()) + ": " + said;
}

std::string UnshownText(const FindingList &list) {
  if (!list.unshown) return "";
  return std::to_string(list.unshown) + " more problem" + (list.unshown == 1 ? "" : "s") + " not shown";
}
