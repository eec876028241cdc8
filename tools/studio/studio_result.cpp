/*
 * Builds the one result the module holds at a time, as JSON text and numbered byte blobs kept in
 * two shared variables. A call starts with Begin, adds its fields, rects and findings to the
 * writer, and ends with Finish, which stores the text. Blobs go straight into the shared list, so
 * they must be added after Begin, which empties it. Both forms of Fail run this whole path
 * themselves, dropping blobs added earlier.
 */
#include "tools/studio/studio_result.h"

#include "tools/skinkit/contract.h"
#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/skin_folder.h"

namespace {

// Begin leaves this alone, so it holds the previous result's text until Finish replaces it.
std::string resultJson;
std::vector<std::vector<uint8_t>> resultBlobs;

const char *SubjectName(Subject subject) {
  switch (subject) {
    case Subject::kRect: return "rect";
    case Subject::kSetting: return "setting";
    case Subject::kImage: return "image";
    case Subject::kEmoticon: return "emoticon";
    case Subject::kResource: return "resource";
    default: return "";
  }
}

// The skin.ini name, the file or the emoticon's file that the subject is.
std::string SubjectLabel(const Finding &f) {
  // Both the id and the type label must match; with no match the name falls through to the empty
  // string.
  if (f.subject == Subject::kRect || f.subject == Subject::kSetting)
    for (const SkinFolderValue &value : kSkinFolderValues)
      if (value.id == f.id && TypeLabel(*value.type) == f.type) return value.name;
  if (f.subject == Subject::kImage) {
    const SkinFolderImage *image = FindSkinImage(f.id);
    return image ? image->file : "";
  }
  if (f.subject == Subject::kEmoticon) return EmoticonFileName(f.id);
  return "";
}

void Box(JsonWriter &json, const RECT &r) {
  json.Open('{').Key("left").Number(r.left).Key("top").Number(r.top).Key("right").Number(r.right);
  json.Key("bottom").Number(r.bottom).Close('}');
}

// Writes the same keys for each finding, with null for a part it lacks, so that a reader need not
// test whether a key exists.
void WriteFinding(JsonWriter &json, const Finding &f) {
  json.Open('{').Key("text").String(FindingText(f)).Key("file").String(f.file).Key("line").Number(f.line);
  json.Key("subject");
  if (f.subject == Subject::kNone) {
    json.Null();
  } else {
    json.Open('{').Key("kind").String(SubjectName(f.subject)).Key("type").String(f.type).Key("id").Number(f.id);
    json.Key("name").String(SubjectLabel(f)).Close('}');
  }
  json.Key("box");
  if (f.hasBox) Box(json, f.box);
  else json.Null();
  json.Key("pixel");
  if (f.hasPixel) json.Open('{').Key("x").Number(f.pixelX).Key("y").Number(f.pixelY).Close('}');
  else json.Null();
  json.Key("rule").String(RuleOf(f.rule).id).Key("message").String(f.message);
  json.Key("suggestion");
  if (f.hasSuggestion) {
    json.Open('[');
    for (LONG n : {f.suggestion.left, f.suggestion.top, f.suggestion.right, f.suggestion.bottom}) json.Number(n);
    json.Close(']');
  } else {
    json.Null();
  }
  json.Close('}');
}

}  // namespace

JsonWriter Begin(bool ok) {
  resultBlobs.clear();
  JsonWriter json;
  json.Open('{').Key("ok").Bool(ok);
  return json;
}

void Findings(JsonWriter &json, const FindingList &list) {
  json.Key("findings").Open('[');
  for (const Finding &f : list) WriteFinding(json, f);
  json.Close(']').Key("unshown").Number(int64_t(list.unshown));
}

// `ok` sets only the return value here; the JSON carries the one given to Begin, so both must be
// the same.
int Finish(JsonWriter &json, bool ok) {
  json.Close('}');
  resultJson = json.Text();
  return ok ? 1 : 0;
}

int Fail(const FindingList &findings) {
  JsonWriter json = Begin(false);
  Findings(json, findings);
  return Finish(json, false);
}

int Fail(Rule rule, const std::string &message) {
  FindingList list;
  list.push_back(PlainFinding(rule, message));
  return Fail(list);
}

size_t AddBlob(std::vector<uint8_t> bytes) {
  resultBlobs.push_back(std::move(bytes));
  // The list has just grown by one, so the first blob after Begin is number 0.
  return resultBlobs.size() - 1;
}

void Rects(JsonWriter &json, const std::vector<std::pair<uint16_t, RECT>> &rects,
           const std::map<uint16_t, std::string> &labels) {
  json.Key("rects").Open('[');
  for (const auto &entry : rects) {
    const RECT &r = entry.second;
    auto label = labels.find(entry.first);
    // An id without a label is named by its decimal digits: 12 becomes "12".
    json.Open('{').Key("name").String(label != labels.end() ? label->second : std::to_string(entry.first));
    json.Key("id").Number(entry.first).Key("left").Number(r.left).Key("top").Number(r.top);
    json.Key("right").Number(r.right).Key("bottom").Number(r.bottom).Close('}');
  }
  json.Close(']');
}

const std::string &ResultJson() { return resultJson; }
const std::vector<std::vector<uint8_t>> &ResultBlobs() { return resultBlobs; }

void ClearResult() {
  // Swapping with an empty temporary lets the memory go, where clear() may keep the capacity.
  std::string().swap(resultJson);
  std::vector<std::vector<uint8_t>>().swap(resultBlobs);
}
