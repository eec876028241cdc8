// The skin studio's boundary between JavaScript and the skin tools compiled
// to wasm32: the only file that knows it. Inputs are files the page puts in
// the in-memory file system of its WASI shim (studio-core.js), named by
// path; each call leaves one result, JSON text and numbered blobs of bytes,
// which the page copies out before the next call. No pointer into this
// module outlives a call on the JavaScript side.
//
// Every result is an object {"ok": true|false, ..., "findings": [...]},
// each finding {"text", "place", "message"}: `text` the line as skintool
// prints it, `place` what it names (a file, "skin.ini:LINE", the template)
// when it names one, `message` the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pe_write.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/in_memory_runner.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/preview.h"
#include "tools/skinkit/sheet.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skintool/file_io.h"

#define STUDIO_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// The result of the last call.
std::string resultJson;
std::vector<std::vector<uint8_t>> resultBlobs;

// A JSON object written field by field; strings escaped, numbers as they are.
class JsonWriter {
 public:
  JsonWriter &Key(const char *key) {
    Separate();
    Quote(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
  }
  JsonWriter &String(const std::string &value) {
    Separate();
    Quote(value);
    return *this;
  }
  JsonWriter &Number(int64_t value) {
    Separate();
    text_ += std::to_string(value);
    return *this;
  }
  JsonWriter &Bool(bool value) {
    Separate();
    text_ += value ? "true" : "false";
    return *this;
  }
  JsonWriter &Open(char bracket) {
    Separate();
    text_ += bracket;
    fresh_ = true;
    return *this;
  }
  JsonWriter &Close(char bracket) {
    text_ += bracket;
    fresh_ = false;
    return *this;
  }
  JsonWriter &Strings(const char *key, const std::vector<std::string> &values) {
    Key(key).Open('[');
    for (const std::string &v : values) String(v);
    return Close(']');
  }
  const std::string &Text() const { return text_; }

 private:
  void Quote(const std::string &value) {
    text_ += '"';
    for (unsigned char c : value) {
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += char(c);
      } else if (c < 0x20) {
        char escape[8];
        snprintf(escape, sizeof escape, "\\u%04x", c);
        text_ += escape;
      } else {
        text_ += char(c);
      }
    }
    text_ += '"';
  }
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!fresh_ && !text_.empty()) text_ += ',';
    fresh_ = false;
  }
  std::string text_;
  bool fresh_ = true;
  bool afterKey_ = false;
};

// A place at the start of a line: "note.png: ...", "skin.ini:14: ...",
// "brevane.dll: ...". Anything else is a message without a place.
bool SplitPlace(const std::string &line, std::string &place, std::string &message) {
  size_t colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return false;
  std::string head = line.substr(0, colon);
  bool file = head.find(' ') == std::string::npos &&
              (head.find(".png") != std::string::npos || head.find(".dll") != std::string::npos ||
               head.compare(0, 8, "skin.ini") == 0);
  if (!file) return false;
  place = head;
  message = line.substr(colon + 2);
  return true;
}

void Findings(JsonWriter &json, const std::vector<std::string> &lines) {
  json.Key("findings").Open('[');
  for (const std::string &line : lines) {
    std::string place, message = line;
    SplitPlace(line, place, message);
    json.Open('{').Key("text").String(line).Key("place").String(place).Key("message").String(message).Close('}');
  }
  json.Close(']');
}

// Starts a result: {"ok": ok, ...; the caller adds fields and Finish closes.
JsonWriter Begin(bool ok) {
  resultBlobs.clear();
  JsonWriter json;
  json.Open('{').Key("ok").Bool(ok);
  return json;
}

int Finish(JsonWriter &json, bool ok) {
  json.Close('}');
  resultJson = json.Text();
  return ok ? 1 : 0;
}

int Fail(const std::vector<std::string> &lines) {
  JsonWriter json = Begin(false);
  Findings(json, lines);
  return Finish(json, false);
}

// Blob numbers are given in the JSON, so the page never counts them.
size_t AddBlob(std::vector<uint8_t> bytes) {
  resultBlobs.push_back(std::move(bytes));
  return resultBlobs.size() - 1;
}

const char *KindName(LibraryKind kind) {
  return kind == LibraryKind::kSkin ? "skin" : kind == LibraryKind::kEmoticons ? "emoticons" : "unknown";
}

std::string Path(const char *path, uint32_t size) { return std::string(path, size); }

// The skin.ini values as the page sends them for FormatSkinIni: per entry
// of kSkinFolderValues, little-endian int32 line, four int32 numbers,
// uint32 length and that many bytes of UTF-8 text.
bool ReadIniValues(const std::vector<uint8_t> &bytes, SkinIni &ini) {
  size_t at = 0;
  auto word = [&](uint32_t &value) {
    if (bytes.size() - at < 4) return false;
    value = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
            uint32_t(bytes[at + 3]) << 24;
    at += 4;
    return true;
  };
  for (SkinIni::Entry &entry : ini.entries) {
    uint32_t line, numbers[4], length;
    if (!word(line) || !word(numbers[0]) || !word(numbers[1]) || !word(numbers[2]) || !word(numbers[3]) ||
        !word(length) || length > bytes.size() - at)
      return false;
    entry.line = int32_t(line);
    for (int i = 0; i < 4; ++i) entry.numbers[i] = int32_t(numbers[i]);
    entry.text.assign(bytes.begin() + long(at), bytes.begin() + long(at + length));
    at += length;
  }
  return at == bytes.size();
}

void IniValues(JsonWriter &json, const SkinIni &ini) {
  json.Key("values").Open('[');
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const SkinIni::Entry &entry = ini.entries[i];
    json.Open('{').Key("name").String(value.name).Key("id").Number(value.id);
    json.Key("kind").String(value.kind == SkinValueKind::kRect      ? "rect"
                            : value.kind == SkinValueKind::kCount   ? "count"
                            : value.kind == SkinValueKind::kColour  ? "colour"
                            : value.kind == SkinValueKind::kInteger ? "integer"
                                                                    : "text");
    json.Key("line").Number(entry.line).Key("numbers").Open('[');
    for (int32_t n : entry.numbers) json.Number(n);
    json.Close(']').Key("text").String(entry.text).Close('}');
  }
  json.Close(']');
}

// A library the page gave, named in messages by its file name alone: the
// folder it lies in is the page's own.
bool OpenInput(const std::string &path, Library &library, std::string &error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    error = BaseName(path) + ": cannot read the file";
    return false;
  }
  return OpenLibraryBytes(BaseName(path), std::move(bytes), library, error);
}

// Opens a library and loads its module, as check and preview need it.
bool OpenLoaded(const std::string &path, Library &library, std::vector<std::string> &problems) {
  std::string error;
  if (!OpenInput(path, library, error) || !LoadLibraryModule(library, kInMemoryRunner, error)) {
    problems.push_back(error);
    return false;
  }
  return true;
}

// The skin's files present in the folder at `path`.
FolderFiles ReadSkinFolder(const std::string &path) {
  FolderFiles files;
  std::vector<uint8_t> bytes;
  for (const SkinFolderImage &image : kSkinFolderImages)
    if (ReadWholeFile(JoinPath(path, image.file), bytes)) files.files[image.file] = bytes;
  if (ReadWholeFile(JoinPath(path, "skin.ini"), bytes)) files.files["skin.ini"] = bytes;
  return files;
}

// The note composed from the files as they are, whatever checks they fail.
bool ComposeFolder(const std::string &name, const FolderFiles &files, SkinParts &parts, Preview &preview,
                   std::string &error) {
  SkinPartsFromFolder(name, files, parts, preview.warnings);
  return ComposePreview(parts, PreviewOptions(), preview, error);
}

// The composed note's fields: {composed, composeError, width, height,
// originX, originY, rects (as skin.ini gives them), rgba (blob, -1 when not
// composed), warnings}.
void ComposedNote(JsonWriter &json, const SkinParts &parts, bool composed, const std::string &composeError,
                  Preview &preview) {
  json.Key("composed").Bool(composed).Key("composeError").String(composeError);
  json.Key("width").Number(preview.canvas.width).Key("height").Number(preview.canvas.height);
  json.Key("originX").Number(preview.originX).Key("originY").Number(preview.originY);
  json.Key("rects").Open('[');
  for (const auto &entry : parts.rects) {
    const RECT &r = entry.second;
    json.Open('{').Key("name").String(parts.labels.at(entry.first)).Key("id").Number(entry.first);
    json.Key("left").Number(r.left).Key("top").Number(r.top).Key("right").Number(r.right);
    json.Key("bottom").Number(r.bottom).Close('}');
  }
  json.Close(']');
  json.Key("rgba").Number(composed ? int64_t(AddBlob(std::move(preview.canvas.rgba))) : -1);
  json.Strings("warnings", preview.warnings);
}

// The sizes pack holds the images of kSkinFolderImages to, in its order.
const uint32_t kImageSizes[4][2] = {{200, 200}, {112, 16}, {26, 12}, {144, 12}};

}  // namespace

// Memory for the page to fill with a path before a call.
STUDIO_EXPORT("studio_alloc") uint8_t *StudioAlloc(uint32_t size) {
  return static_cast<uint8_t *>(malloc(size ? size : 1));
}
STUDIO_EXPORT("studio_free") void StudioFree(uint8_t *block) { free(block); }

STUDIO_EXPORT("studio_result_json") const char *StudioResultJson() { return resultJson.c_str(); }
STUDIO_EXPORT("studio_result_json_size") uint32_t StudioResultJsonSize() { return uint32_t(resultJson.size()); }
STUDIO_EXPORT("studio_result_blob_count") uint32_t StudioResultBlobCount() { return uint32_t(resultBlobs.size()); }
STUDIO_EXPORT("studio_result_blob") const uint8_t *StudioResultBlob(uint32_t index) {
  return index < resultBlobs.size() ? resultBlobs[index].data() : nullptr;
}
STUDIO_EXPORT("studio_result_blob_size") uint32_t StudioResultBlobSize(uint32_t index) {
  return index < resultBlobs.size() ? uint32_t(resultBlobs[index].size()) : 0;
}
// Lets go of the last result's memory once the page has copied it.
STUDIO_EXPORT("studio_result_clear") void StudioResultClear() {
  std::string().swap(resultJson);
  std::vector<std::vector<uint8_t>>().swap(resultBlobs);
}

// What a library is: {kind, resources, pe}.
STUDIO_EXPORT("studio_inspect") int StudioInspect(const char *path, uint32_t pathSize) {
  Library library;
  std::string error;
  if (!OpenInput(Path(path, pathSize), library, error)) return Fail({error});
  JsonWriter json = Begin(true);
  json.Key("kind").String(KindName(DetectKind(library))).Key("pe").Bool(library.isPe);
  json.Key("resources").Number(int64_t(library.pe.resources.size()));
  // The host is a 32-bit program: a PE32+ library is none it can load.
  std::vector<std::string> notes;
  if (library.isPe && library.pe.isPe32Plus)
    notes.push_back(BaseName(library.path) + ": a 64-bit (PE32+) library; the host loads 32-bit (PE32) libraries only");
  Findings(json, notes);
  return Finish(json, true);
}

// skintool check: {kind, findings, notes}; ok when no finding.
STUDIO_EXPORT("studio_check") int StudioCheck(const char *path, uint32_t pathSize) {
  Library library;
  std::string error;
  if (!OpenInput(Path(path, pathSize), library, error)) return Fail({error});
  CheckReport report = CheckLibrary(library, &kInMemoryRunner);
  bool ok = report.violations.empty();
  JsonWriter json = Begin(ok);
  json.Key("kind").String(KindName(report.kind == LibraryKind::kUnknown ? DetectKind(library) : report.kind));
  Findings(json, report.violations);
  json.Strings("notes", report.notes);
  return Finish(json, ok);
}

// skintool preview: blob `rgba` of width x height top-down RGBA pixels,
// alpha 0 where the key colour shows the desk; the layout rectangles, in
// note coordinates, with their skin.ini names.
STUDIO_EXPORT("studio_preview")
int StudioPreview(const char *path, uint32_t pathSize, uint32_t scale, uint32_t overlay) {
  if (scale < 1 || scale > 8) return Fail({"the scale is 1 to 8"});
  Library library;
  std::vector<std::string> problems;
  if (!OpenLoaded(Path(path, pathSize), library, problems)) return Fail(problems);
  if (DetectKind(library) != LibraryKind::kSkin) return Fail({BaseName(library.path) + ": not a skin library"});
  PreviewOptions options;
  options.scale = int(scale);
  options.overlay = overlay != 0;
  Preview preview;
  std::string error;
  if (!ComposePreview(library, options, preview, error)) return Fail({error});
  JsonWriter json = Begin(true);
  json.Key("width").Number(preview.canvas.width).Key("height").Number(preview.canvas.height);
  json.Key("originX").Number(preview.originX).Key("originY").Number(preview.originY).Key("scale").Number(scale);
  json.Key("rects").Open('[');
  for (const SkinFolderValue &value : kSkinFolderValues) {
    RECT r;
    if (value.kind != SkinValueKind::kRect || !LibraryGetRectangle(library, value.id, r)) continue;
    json.Open('{').Key("name").String(value.name).Key("id").Number(value.id);
    json.Key("left").Number(r.left).Key("top").Number(r.top).Key("right").Number(r.right);
    json.Key("bottom").Number(r.bottom).Close('}');
  }
  json.Close(']');
  json.Key("rgba").Number(int64_t(AddBlob(std::move(preview.canvas.rgba))));
  json.Strings("warnings", preview.warnings);
  Findings(json, {});
  return Finish(json, true);
}

// One author's PNG in the host's form for image `index` of the folder
// (0 note.png, 1 icons.png, 2 glyphs.png, 3 buttons.png), reported as pack
// reports it: blob `png`, and `conversion` when it was converted.
STUDIO_EXPORT("studio_convert_png") int StudioConvertPng(const char *path, uint32_t pathSize, uint32_t index) {
  if (index >= 4) return Fail({"no such image"});
  const SkinFolderImage &image = kSkinFolderImages[index];
  std::vector<uint8_t> file;
  if (!ReadWholeFile(Path(path, pathSize), file)) return Fail({std::string(image.file) + ": cannot read the file"});
  HostPng png;
  std::string problem;
  if (!MakeHostPng(file, image.channels, kImageSizes[index][0], kImageSizes[index][1], png, problem))
    return Fail({std::string(image.file) + ": " + problem});
  JsonWriter json = Begin(true);
  json.Key("file").String(image.file).Key("converted").Bool(png.converted);
  json.Key("conversion").String(png.converted ? std::string(image.file) + ": converted from " + png.from +
                                                    " to 8-bit " + (image.channels == 3 ? "RGB" : "RGB+alpha")
                                              : std::string());
  json.Key("png").Number(int64_t(AddBlob(std::move(png.bytes))));
  Findings(json, {});
  return Finish(json, true);
}

// Any PNG our decoder reads, as it is, for the page to show: {width,
// height, rgba (blob, top-down RGBA)}.
STUDIO_EXPORT("studio_decode_png") int StudioDecodePng(const char *path, uint32_t pathSize) {
  std::vector<uint8_t> file;
  std::string name = BaseName(Path(path, pathSize)), problem;
  if (!ReadWholeFile(Path(path, pathSize), file)) return Fail({name + ": cannot read the file"});
  AuthorPng png;
  if (!DecodeAuthorPng(file, png, problem)) return Fail({name + ": " + problem});
  JsonWriter json = Begin(true);
  json.Key("width").Number(png.width).Key("height").Number(png.height);
  json.Key("rgba").Number(int64_t(AddBlob(std::move(png.rgba))));
  Findings(json, {});
  return Finish(json, true);
}

// skin.ini read: {values: [{name, id, kind, line, numbers, text}], findings}.
STUDIO_EXPORT("studio_parse_ini") int StudioParseIni(const char *path, uint32_t pathSize) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(Path(path, pathSize), bytes)) return Fail({"skin.ini: cannot read the file"});
  SkinIni ini;
  std::vector<std::string> problems;
  ParseSkinIni(std::string(bytes.begin(), bytes.end()), ini, problems);
  JsonWriter json = Begin(problems.empty());
  IniValues(json, ini);
  Findings(json, problems);
  return Finish(json, problems.empty());
}

// skin.ini written, as unpack writes it, from the values in the file at
// `path` (see ReadIniValues): blob `text`.
STUDIO_EXPORT("studio_format_ini") int StudioFormatIni(const char *path, uint32_t pathSize) {
  std::vector<uint8_t> bytes;
  SkinIni ini;
  if (!ReadWholeFile(Path(path, pathSize), bytes) || !ReadIniValues(bytes, ini))
    return Fail({"the skin.ini values are malformed"});
  std::string text = FormatSkinIni(ini);
  JsonWriter json = Begin(true);
  json.Key("text").Number(int64_t(AddBlob(std::vector<uint8_t>(text.begin(), text.end()))));
  Findings(json, {});
  return Finish(json, true);
}

// skintool pack FOLDER -o OUTPUT --template TEMPLATE: the output is written
// only when every check passes. {conversions, resources, error, findings}.
STUDIO_EXPORT("studio_pack")
int StudioPack(const char *folder, uint32_t folderSize, const char *templatePath, uint32_t templateSize,
               const char *output, uint32_t outputSize) {
  std::string folderPath = Path(folder, folderSize), templateName = Path(templatePath, templateSize);
  if (templateName.empty()) return Fail({"pack needs a template"});
  FolderFiles files;
  std::vector<uint8_t> templateBytes, bytes;
  for (const char *name : {"note.png", "icons.png", "glyphs.png", "buttons.png", "skin.ini"})
    if (ReadWholeFile(JoinPath(folderPath, name), bytes)) files.files[name] = bytes;
  PackOutcome outcome;
  if (!ReadWholeFile(templateName, templateBytes)) return Fail({templateName + ": cannot read the template"});
  bool written = PackSkin(files, templateBytes, templateName, PackRunner(&kInMemoryRunner), outcome) &&
                 WriteWholeFile(Path(output, outputSize), outcome.bytes);
  JsonWriter json = Begin(written);
  json.Strings("conversions", outcome.conversions).Key("resources").Number(int64_t(outcome.resourceCount));
  json.Key("error").String(outcome.error);
  Findings(json, outcome.problems);
  return Finish(json, written);
}

// The note alone, composed from the folder at `folder` as skin() composes
// it, without packing: what a frame of a drag needs. {composed,
// composeError, width, height, originX, originY, rects, rgba (blob, -1 when
// not composed), warnings}; ok when composed.
STUDIO_EXPORT("studio_compose") int StudioCompose(const char *folder, uint32_t folderSize) {
  std::string folderPath = Path(folder, folderSize);
  FolderFiles files = ReadSkinFolder(folderPath);
  SkinParts parts;
  Preview preview;
  std::string composeError;
  bool composed = ComposeFolder(BaseName(folderPath), files, parts, preview, composeError);
  JsonWriter json = Begin(composed);
  ComposedNote(json, parts, composed, composeError, preview);
  Findings(json, {});
  return Finish(json, composed);
}

// The skin being edited, from its folder at `folder`: the note composed
// from the files as they are, whatever checks they fail (skintool preview
// of a folder), and the folder packed with the template as skintool pack
// packs it, whose findings are the live checks. {width, height, originX,
// originY, rects, rgba, warnings, dll (blob, -1 while a check fails),
// conversions, notes (checks that could not run), error, findings}; ok when
// the skin packs.
STUDIO_EXPORT("studio_skin")
int StudioSkin(const char *folder, uint32_t folderSize, const char *templatePath, uint32_t templateSize) {
  std::string folderPath = Path(folder, folderSize), templateName = Path(templatePath, templateSize);
  FolderFiles files = ReadSkinFolder(folderPath);
  std::vector<uint8_t> templateBytes;
  if (!ReadWholeFile(templateName, templateBytes)) return Fail({templateName + ": cannot read the template"});

  SkinParts parts;
  Preview preview;
  std::string composeError;
  bool composed = ComposeFolder(BaseName(folderPath), files, parts, preview, composeError);
  PackOutcome outcome;
  bool packed = PackSkin(files, templateBytes, BaseName(templateName), PackRunner(&kInMemoryRunner), outcome);

  JsonWriter json = Begin(packed);
  ComposedNote(json, parts, composed, composeError, preview);
  json.Key("dll").Number(packed ? int64_t(AddBlob(std::move(outcome.bytes))) : -1);
  json.Strings("conversions", outcome.conversions).Strings("notes", outcome.notes).Key("error").String(outcome.error);
  Findings(json, outcome.problems);
  return Finish(json, packed);
}

// The rules each file and each skin.ini value must meet, as skin.ini's
// comments state them: {images: [{file, id, rule}], values: [{name, id,
// kind, rule}]}.
STUDIO_EXPORT("studio_rules") int StudioRules() {
  JsonWriter json = Begin(true);
  json.Key("images").Open('[');
  for (const SkinFolderImage &image : kSkinFolderImages)
    json.Open('{').Key("file").String(image.file).Key("id").Number(image.id).Key("rule").String(image.what).Close('}');
  json.Close(']').Key("values").Open('[');
  for (const SkinFolderValue &value : kSkinFolderValues)
    json.Open('{').Key("name").String(value.name).Key("id").Number(value.id).Key("rule").String(value.comment).Close('}');
  json.Close(']');
  Findings(json, {});
  return Finish(json, true);
}

// skintool unpack LIBRARY FOLDER: the four images and skin.ini written
// into the folder.
STUDIO_EXPORT("studio_unpack")
int StudioUnpack(const char *library, uint32_t librarySize, const char *folder, uint32_t folderSize) {
  UnpackOutcome outcome;
  std::vector<uint8_t> bytes;
  std::string libraryPath = Path(library, librarySize), folderPath = Path(folder, folderSize);
  if (!ReadWholeFile(libraryPath, bytes)) return Fail({libraryPath + ": cannot read the file"});
  bool written = UnpackLibrary(libraryPath, std::move(bytes), outcome) && MakeDirectory(folderPath);
  for (const auto &f : outcome.folder.files)
    written = written && WriteWholeFile(JoinPath(folderPath, f.first), f.second);
  JsonWriter json = Begin(written);
  Findings(json, outcome.problems);
  return Finish(json, written);
}

// The emoticons of a library, by id: {emoticons: [{id, width, height,
// rgba}]}, each `rgba` a blob of top-down RGBA; those that do not read are
// findings.
STUDIO_EXPORT("studio_emoticons") int StudioEmoticons(const char *path, uint32_t pathSize) {
  Library library;
  std::string error;
  if (!OpenInput(Path(path, pathSize), library, error)) return Fail({error});
  if (DetectKind(library) != LibraryKind::kEmoticons)
    return Fail({BaseName(library.path) + ": not an emoticon library"});
  std::vector<const PeResource *> bitmaps;
  if (!EmoticonBitmaps(library, bitmaps, error)) return Fail({error});
  std::vector<std::string> problems;
  JsonWriter json = Begin(true);
  json.Key("emoticons").Open('[');
  for (const PeResource *bitmap : bitmaps) {
    const PeResource &r = *bitmap;
    const uint8_t *data = ResourceData(library, r);
    Image image;
    if (!data || !ImageFromDibResource(data, r.size, image, error)) {
      problems.push_back("BITMAP " + std::to_string(r.name.id) + ": " + (data ? error : "outside the file"));
      continue;
    }
    json.Open('{').Key("id").Number(r.name.id).Key("width").Number(image.width).Key("height").Number(image.height);
    json.Key("rgba").Number(int64_t(AddBlob(std::move(image.rgba)))).Close('}');
  }
  json.Close(']');
  Findings(json, problems);
  return Finish(json, true);
}

// Emoticon `id` replaced by an 18 x 18 PNG: the bitmap keeps its header,
// its rows become the PNG's pixels (bottom-up BGR, rows padded to 4 bytes),
// and the library is written to `output` only when skintool check passes
// it. {findings}.
STUDIO_EXPORT("studio_replace_emoticon")
int StudioReplaceEmoticon(const char *path, uint32_t pathSize, uint32_t id, const char *pngPath,
                          uint32_t pngPathSize, const char *output, uint32_t outputSize) {
  Library library;
  std::string error;
  if (!OpenInput(Path(path, pathSize), library, error)) return Fail({error});
  std::string name = BaseName(library.path);
  if (DetectKind(library) != LibraryKind::kEmoticons || !library.isPe)
    return Fail({name + ": not an emoticon library"});
  if (id < kFirstEmoticon || id > kLastEmoticon) return Fail({"emoticon ids are 8001 to 8121"});
  std::vector<uint8_t> file;
  std::string pngName = BaseName(Path(pngPath, pngPathSize)), problem;
  if (!ReadWholeFile(Path(pngPath, pngPathSize), file)) return Fail({pngName + ": cannot read the file"});
  // Held to the rules pack holds a picture to: whole, intact and opaque.
  AuthorPng png;
  if (!ReadAuthorPng(file, kEmoticonSide, kEmoticonSide, png, problem)) return Fail({pngName + ": " + problem});
  const std::vector<uint8_t> &rgba = png.rgba;

  const size_t kHeader = 40, kStride = 56;
  std::vector<PeResourceData> resources;
  bool replaced = false;
  for (const PeResource &r : library.pe.resources) {
    const uint8_t *data = ResourceData(library, r);
    if (!data) return Fail({name + ": a resource lies outside the file"});
    PeResourceData copy{r.type, r.name, r.language, r.codePage, std::vector<uint8_t>(data, data + r.size)};
    if (r.type == kTypeBitmap && r.name == IdKey(uint16_t(id))) {
      if (copy.data.size() < kHeader + kStride * kEmoticonSide)
        return Fail({name + ": BITMAP " + std::to_string(id) + " is too small to hold 18 x 18 pixels"});
      for (int y = 0; y < kEmoticonSide; ++y) {
        uint8_t *row = &copy.data[kHeader + kStride * size_t(kEmoticonSide - 1 - y)];
        for (int x = 0; x < kEmoticonSide; ++x) {
          const uint8_t *p = &rgba[(size_t(y) * kEmoticonSide + size_t(x)) * 4];
          row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
        }
      }
      replaced = true;
    }
    resources.push_back(std::move(copy));
  }
  if (!replaced) return Fail({name + ": no BITMAP " + std::to_string(id)});
  std::vector<uint8_t> written;
  if (!PeReplaceResources(library.bytes, resources, written, error)) return Fail({name + ": " + error});

  Library result;
  if (!OpenLibraryBytes(name, written, result, error)) return Fail({error});
  CheckReport report = CheckLibrary(result, &kInMemoryRunner);
  if (!report.violations.empty()) return Fail(report.violations);
  if (!WriteWholeFile(Path(output, outputSize), written)) return Fail({"cannot write the library"});
  JsonWriter json = Begin(true);
  Findings(json, {});
  return Finish(json, true);
}
