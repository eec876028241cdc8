// The skin studio's exports to JavaScript: each takes its inputs' blocks
// (studio_blocks.h, laid out as studio_wire.h says), makes one skinkit
// call or a few, and leaves one result (studio_result.h).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/skinkit/check.h"
#include "tools/skinkit/compose_pack.h"
#include "tools/skinkit/contract.h"
#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/finding.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/in_memory_runner.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/pack_check.h"
#include "tools/skinkit/pack_folder.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/preview.h"
#include "tools/skinkit/sheet.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skinkit/skin_imports.h"
#include "tools/skinkit/skin_ini_edit.h"
#include "tools/studio/json_writer.h"
#include "tools/studio/studio_blocks.h"
#include "tools/studio/studio_memory.h"
#include "tools/studio/studio_result.h"
#include "tools/studio/studio_wire.h"

#define STUDIO_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

const char *KindName(LibraryKind kind) {
  return kind == LibraryKind::kSkin ? "skin" : kind == LibraryKind::kEmoticons ? "emoticons" : "unknown";
}

// A file name for messages, with no folder in it.
std::string ShownName(const std::string &name, const char *fallback) {
  std::string base = BaseName(name);
  return base.empty() || base == "." || base == ".." ? fallback : base;
}

const char *ValueKindName(SkinValueKind kind) {
  return kind == SkinValueKind::kRect      ? "rect"
         : kind == SkinValueKind::kCount   ? "count"
         : kind == SkinValueKind::kColour  ? "colour"
         : kind == SkinValueKind::kInteger ? "integer"
                                           : "text";
}

void IniValues(JsonWriter &json, const SkinIni &ini) {
  json.Key("values").Open('[');
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    const SkinIni::Entry &entry = ini.entries[i];
    json.Open('{').Key("name").String(value.name).Key("id").Number(value.id);
    json.Key("kind").String(ValueKindName(value.kind));
    json.Key("line").Number(entry.line).Key("numbers").Open('[');
    for (int32_t n : entry.numbers) json.Number(n);
    json.Close(']').Key("text").String(entry.text).Key("given").String(entry.given).Close('}');
  }
  json.Close(']');
}

// A library the page gave, named in messages by its file name alone, held
// to the read limit skintool holds a library file to. Sizes are the ones
// the page states: past a limit it need not copy the bytes at all.
bool OpenGiven(const uint8_t *block, uint32_t size, const std::string &name, Library &library,
               FindingList &failure) {
  std::vector<uint8_t> bytes = Take(block, size);
  std::string error;
  if (size > kLibraryFileLimit) {
    failure.push_back(PlainFinding(Rule::kFileRead, name + ": cannot read the file: " + TooLargeReason(kLibraryFileLimit)));
    return false;
  }
  if (!Reserve(size, failure)) return false;
  if (OpenLibraryBytes(name, std::move(bytes), library, error)) return true;
  failure.push_back(PlainFinding(Rule::kLoads, error));
  return false;
}

// What skintool pack makes of a folder's names before it reads a file, so
// that the page can read only the files used: the folder as
// ReadFolderBlocks takes it, whose bytes are let go of unread (the page
// gives each an empty block). {kind, read (names), notes (what is passed
// over), refusal}; ok when the folder is taken.
STUDIO_EXPORT("studio_folder_plan")
int StudioFolderPlan(const uint8_t *entries, uint32_t count) {
  FolderTable table;
  if (!TakeFolderTable(entries, count, table)) return Fail(Rule::kFileRead, kMalformedFolder);
  for (const uint8_t *data : table.data) Take(data, 0);
  FolderPlan plan = PlanFolder(table.names);
  bool taken = plan.refusal.empty();
  JsonWriter json = Begin(taken);
  json.Key("kind").String(KindName(plan.kind));
  json.Strings("read", plan.read).Strings("notes", plan.notes).Key("refusal").String(plan.refusal);
  Findings(json, FindingList());
  return Finish(json, taken);
}

// The folder, the template and its name of a pack; false with the failed
// result made when they cannot be used.
bool TakePackInputs(const uint8_t *entries, uint32_t count, const uint8_t *templateBytes, uint32_t templateSize,
                    const uint8_t *templateName, uint32_t templateNameSize, FolderFiles &folder,
                    std::vector<uint8_t> &model, std::string &name, FolderPlan &plan) {
  name = ShownName(TakeText(templateName, templateNameSize), "template.dll");
  model = Take(templateBytes, templateSize);
  FindingList failure;
  if (!ReadFolderBlocks(entries, count, folder, failure, &plan)) return Fail(failure), false;
  if (templateSize > kLibraryFileLimit)
    return Fail(Rule::kTemplate, name + ": cannot read the template: " + TooLargeReason(kLibraryFileLimit)), false;
  size_t inputs = model.size();
  for (const auto &f : folder.files) inputs += f.second.size();
  if (!Reserve(inputs, failure)) return Fail(failure), false;
  return true;
}

// The composed note's fields: {composed, composeError, width, height,
// originX, originY, rects (as skin.ini gives them), rgba (blob, -1 when not
// composed), warnings}.
void ComposedNote(JsonWriter &json, const SkinParts &parts, bool composed, const std::string &composeError,
                  Preview &preview) {
  json.Key("composed").Bool(composed).Key("composeError").String(composeError);
  json.Key("width").Number(preview.canvas.width).Key("height").Number(preview.canvas.height);
  json.Key("originX").Number(preview.originX).Key("originY").Number(preview.originY);
  Rects(json, parts.rects, parts.labels);
  json.Key("rgba").Number(composed ? int64_t(AddBlob(std::move(preview.canvas.rgba))) : -1);
  json.Strings("warnings", preview.warnings);
}

}  // namespace

// A block of `size` bytes for the page to fill before a call; 0 when there
// is no memory for it, which the page reports as a finding.
STUDIO_EXPORT("studio_alloc") uint8_t *StudioAlloc(uint32_t size) { return AllocBlock(size); }
// Lets go of a block no call took.
STUDIO_EXPORT("studio_free") void StudioFree(uint8_t *block) { FreeBlock(block); }

STUDIO_EXPORT("studio_result_json") const char *StudioResultJson() { return ResultJson().c_str(); }
STUDIO_EXPORT("studio_result_json_size") uint32_t StudioResultJsonSize() { return uint32_t(ResultJson().size()); }
STUDIO_EXPORT("studio_result_blob_count") uint32_t StudioResultBlobCount() { return uint32_t(ResultBlobs().size()); }
STUDIO_EXPORT("studio_result_blob") const uint8_t *StudioResultBlob(uint32_t index) {
  return index < ResultBlobs().size() ? ResultBlobs()[index].data() : nullptr;
}
STUDIO_EXPORT("studio_result_blob_size") uint32_t StudioResultBlobSize(uint32_t index) {
  return index < ResultBlobs().size() ? uint32_t(ResultBlobs()[index].size()) : 0;
}
// Lets go of the last result's memory, and of any block left over, once
// the page has copied the result.
STUDIO_EXPORT("studio_result_clear") void StudioResultClear() {
  ClearResult();
  FreeAllBlocks();
}

// The skin contract, whole: {images, iniFile, values, cells, fixed, keyColour,
// emoticons, limits, rules}.
STUDIO_EXPORT("studio_contract") int StudioContract() {
  JsonWriter json = Begin(true);
  json.Key("images").Open('[');
  for (const SkinFolderImage &image : kSkinFolderImages) {
    json.Open('{').Key("file").String(image.file).Key("id").Number(image.id).Key("rule").String(image.what);
    json.Key("label").String(image.label).Key("width").Number(image.width).Key("height").Number(image.height);
    json.Key("channels").Number(image.channels).Key("bitCount").Number(image.bitCount);
    json.Key("colorType").Number(image.colorType).Close('}');
  }
  json.Close(']').Key("iniFile").String(kSkinIniFile).Key("values").Open('[');
  for (const SkinFolderValue &value : kSkinFolderValues) {
    json.Open('{').Key("name").String(value.name).Key("type").String(TypeLabel(*value.type));
    json.Key("id").Number(value.id).Key("kind").String(ValueKindName(value.kind)).Key("rule").String(value.comment);
    json.Key("recordSize").Number(value.recordSize).Key("fixedSize");
    if (value.fixedWidth) json.Open('{').Key("width").Number(value.fixedWidth).Key("height").Number(value.fixedHeight).Close('}');
    else json.Null();
    json.Close('}');
  }
  json.Close(']');
  json.Key("cells").Open('{').Key("ids").Open('[');
  for (uint16_t id : kCellIds) json.Number(id);
  json.Close(']').Key("pitch").Number(kIconSide).Key("minHeight").Number(kIconSide).Key("count").Number(kCellTotal);
  json.Close('}');
  const SkinFolderImage &note = kSkinFolderImages[0];
  json.Key("note").Open('{').Key("width").Number(note.width).Key("height").Number(note.height).Close('}');
  json.Key("buttonStripLowestBottom").Number(kButtonStripLowestBottom);
  json.Key("keyColour").Open('[').Number(kKeyColourRef & 0xFF).Number(kKeyColourRef >> 8 & 0xFF);
  json.Number(kKeyColourRef >> 16 & 0xFF).Close(']').Key("nearKeyDistance").Number(kNearKeyDistance);
  json.Key("creditUnits").Number(int64_t(kCreditUnits - 1)).Key("codePage").Number(kSkinCodePage);
  json.Key("exports").Open('[');
  for (const ContractExport &e : kSkinExports)
    json.Open('{').Key("ordinal").Number(e.ordinal).Key("name").String(e.name).Close('}');
  json.Close(']').Key("imports").Open('[');
  for (size_t i = 0; i < kSkinImportCount; ++i)
    json.Open('{').Key("dll").String(kSkinImports[i].dll).Key("function").String(kSkinImports[i].function).Close('}');
  json.Close(']');
  json.Key("emoticons").Open('{').Key("first").Number(kFirstEmoticon).Key("last").Number(kLastEmoticon);
  json.Key("side").Number(kEmoticonSide).Key("language").Number(kEmoticonLanguage);
  json.Key("resourceSize").Number(kEmoticonResourceSize).Key("headerSize").Number(int64_t(kEmoticonHeaderSize));
  json.Key("stride").Number(int64_t(kEmoticonStride)).Key("headers").Open('[');
  for (const EmoticonHeader &h : kEmoticonHeaders) {
    json.Open('{').Key("lastId").Number(h.lastId).Key("sizeImage").Number(h.sizeImage);
    json.Key("resolution").Number(h.resolution).Key("zeroPadding").Bool(h.zeroPadding).Close('}');
  }
  json.Close(']').Close('}');
  json.Key("limits").Open('{').Key("skinIni").Number(int64_t(kSkinIniLimit));
  json.Key("imageFile").Number(int64_t(kImageFileLimit)).Key("libraryFile").Number(int64_t(kLibraryFileLimit));
  json.Key("findingsShown").Number(int64_t(kFindingsShown)).Close('}');
  json.Key("rules").Open('[');
  for (const RuleText &rule : kRules)
    if (rule.rule != Rule::kNone) json.Open('{').Key("id").String(rule.id).Key("text").String(rule.text).Close('}');
  json.Close(']');
  Findings(json, FindingList());
  return Finish(json, true);
}

// What a library is: {kind, resources, pe}.
STUDIO_EXPORT("studio_inspect")
int StudioInspect(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize) {
  std::string shown = ShownName(TakeText(name, nameSize), "library.dll"), error;
  Library library;
  FindingList failure;
  if (!OpenGiven(bytes, size, shown, library, failure)) return Fail(failure);
  JsonWriter json = Begin(true);
  json.Key("kind").String(KindName(DetectKind(library))).Key("pe").Bool(library.isPe);
  json.Key("resources").Number(int64_t(library.pe.resources.size()));
  // The host is a 32-bit program: a PE32+ library is none it can load.
  FindingList notes;
  if (library.isPe && library.pe.isPe32Plus)
    notes.push_back(PlainFinding(
        Rule::kLoads, shown + ": a 64-bit (PE32+) library; the host loads 32-bit (PE32) libraries only"));
  Findings(json, notes);
  return Finish(json, true);
}

// skintool check: {kind, findings, notes}; ok when no finding.
STUDIO_EXPORT("studio_check")
int StudioCheck(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize) {
  std::string shown = ShownName(TakeText(name, nameSize), "library.dll"), error;
  Library library;
  FindingList failure;
  if (!OpenGiven(bytes, size, shown, library, failure)) return Fail(failure);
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
int StudioPreview(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize, uint32_t scale,
                  uint32_t overlay) {
  std::string shown = ShownName(TakeText(name, nameSize), "library.dll"), error;
  Library library;
  FindingList failure;
  if (!OpenGiven(bytes, size, shown, library, failure)) return Fail(failure);
  if (scale < 1 || scale > 8) return Fail(Rule::kNone, "the scale is 1 to 8");
  if (!LoadLibraryModule(library, kInMemoryRunner, error))
    return Fail(Rule::kLoads, error);
  if (DetectKind(library) != LibraryKind::kSkin) return Fail(Rule::kLibraryKind, shown + ": not a skin library");
  PreviewOptions options;
  options.scale = int(scale);
  options.overlay = overlay != 0;
  Preview preview;
  if (!ComposePreview(library, options, preview, error)) return Fail(Rule::kImageBitmap, error);
  JsonWriter json = Begin(true);
  json.Key("width").Number(preview.canvas.width).Key("height").Number(preview.canvas.height);
  json.Key("originX").Number(preview.originX).Key("originY").Number(preview.originY).Key("scale").Number(scale);
  std::vector<std::pair<uint16_t, RECT>> rects;
  std::map<uint16_t, std::string> labels;
  for (const SkinFolderValue &value : kSkinFolderValues) {
    RECT r;
    if (value.kind != SkinValueKind::kRect || !LibraryGetRectangle(library, value.id, r)) continue;
    rects.push_back({value.id, r});
    labels[value.id] = value.name;
  }
  Rects(json, rects, labels);
  json.Key("rgba").Number(int64_t(AddBlob(std::move(preview.canvas.rgba))));
  json.Strings("warnings", preview.warnings);
  Findings(json, FindingList());
  return Finish(json, true);
}

// One author's PNG in the host's form for image `index` of the contract's
// images, reported as pack reports it: blob `png`, and `conversion` when
// it was converted.
STUDIO_EXPORT("studio_convert_png") int StudioConvertPng(const uint8_t *bytes, uint32_t size, uint32_t index) {
  std::vector<uint8_t> file = Take(bytes, size);
  if (index >= kSkinImageCount) return Fail(Rule::kFolderKind, "no such image");
  const SkinFolderImage &image = kSkinFolderImages[index];
  FolderFiles folder;
  if (size > kImageFileLimit) folder.unreadable[image.file] = TooLargeReason(kImageFileLimit);
  else folder.files[image.file] = std::move(file);
  HostPng png;
  Finding problem, conversion;
  if (!PackSkinImage(folder, image, png, problem, conversion)) {
    FindingList list;
    list.push_back(std::move(problem));
    return Fail(list);
  }
  JsonWriter json = Begin(true);
  json.Key("file").String(image.file).Key("converted").Bool(png.converted);
  json.Key("conversion").String(png.converted ? FindingText(conversion) : std::string());
  json.Key("png").Number(int64_t(AddBlob(std::move(png.bytes))));
  Findings(json, FindingList());
  return Finish(json, true);
}

// Any PNG our decoder reads, as it is, for the page to show: {width,
// height, rgba (blob, top-down RGBA)}.
STUDIO_EXPORT("studio_decode_png")
int StudioDecodePng(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize) {
  std::string shown = ShownName(TakeText(name, nameSize), "image.png"), problem;
  std::vector<uint8_t> file = Take(bytes, size);
  if (size > kImageFileLimit)
    return Fail(Rule::kFileRead, shown + ": cannot read the file: " + TooLargeReason(kImageFileLimit));
  AuthorPng png;
  if (!DecodeAuthorPng(file, png, problem)) return Fail(Rule::kAuthorPng, shown + ": " + problem);
  JsonWriter json = Begin(true);
  json.Key("width").Number(png.width).Key("height").Number(png.height);
  json.Key("rgba").Number(int64_t(AddBlob(std::move(png.rgba))));
  Findings(json, FindingList());
  return Finish(json, true);
}

// skin.ini read: {values: [{name, id, kind, line, numbers, text}], findings}.
STUDIO_EXPORT("studio_parse_ini") int StudioParseIni(const uint8_t *bytes, uint32_t size) {
  std::string text = TakeText(bytes, size);
  SkinIni ini;
  FindingList problems;
  if (size > kSkinIniLimit) {
    Finding f = PlainFinding(Rule::kFileRead,
                             "cannot read the file: " + TooLargeReason(kSkinIniLimit));
    f.file = kSkinIniFile;
    problems.push_back(std::move(f));
  } else {
    ParseSkinIni(text, ini, problems);
  }
  JsonWriter json = Begin(problems.empty());
  IniValues(json, ini);
  Findings(json, problems);
  return Finish(json, problems.empty());
}

// skin.ini with the values in the block (see ReadIniEdits) rewritten where
// they are written, every other byte as it was; a value not given is added
// at the end. Blob `text`.
STUDIO_EXPORT("studio_edit_ini")
int StudioEditIni(const uint8_t *textBytes, uint32_t textSize, const uint8_t *editBytes, uint32_t editSize) {
  if (textSize > kSkinIniLimit)
    return Fail(Rule::kFileRead, std::string(kSkinIniFile) + ": cannot read the file: " + TooLargeReason(kSkinIniLimit));
  std::string text = TakeText(textBytes, textSize);
  std::vector<SkinIniEdit> edits;
  if (!ReadIniEdits(Take(editBytes, editSize), edits)) return Fail(Rule::kIniValue, "the skin.ini edits are malformed");
  text = EditSkinIni(text, edits);
  JsonWriter json = Begin(true);
  json.Key("text").Number(int64_t(AddBlob(std::vector<uint8_t>(text.begin(), text.end()))));
  Findings(json, FindingList());
  return Finish(json, true);
}

// skin.ini written, as unpack writes it, from the values in the block (see
// ReadIniValues): blob `text`.
STUDIO_EXPORT("studio_format_ini") int StudioFormatIni(const uint8_t *bytes, uint32_t size) {
  SkinIni ini;
  if (!ReadIniValues(Take(bytes, size), ini)) return Fail(Rule::kIniValue, "the skin.ini values are malformed");
  std::string text = FormatSkinIni(ini);
  JsonWriter json = Begin(true);
  json.Key("text").Number(int64_t(AddBlob(std::vector<uint8_t>(text.begin(), text.end()))));
  Findings(json, FindingList());
  return Finish(json, true);
}

// skintool pack of a folder (see ReadFolderBlocks), skin or emoticons by
// its files, with the template: blob `dll` only when every check passes.
// {kind, dll, conversions, resources, error, notes, findings}.
STUDIO_EXPORT("studio_pack")
int StudioPack(const uint8_t *entries, uint32_t count, const uint8_t *templateBytes, uint32_t templateSize,
               const uint8_t *templateName, uint32_t templateNameSize) {
  std::string name;
  FolderFiles folder;
  std::vector<uint8_t> model;
  FolderPlan plan;
  if (!TakePackInputs(entries, count, templateBytes, templateSize, templateName, templateNameSize, folder, model,
                      name, plan))
    return 0;
  LibraryKind kind = plan.kind;
  if (kind == LibraryKind::kUnknown) return Fail(Rule::kLibraryKind, plan.refusal);
  PackOutcome outcome;
  bool packed = PackFolder(folder, plan, model, name, PackRunner(&kInMemoryRunner), outcome);
  JsonWriter json = Begin(packed);
  json.Key("kind").String(KindName(kind));
  json.Key("dll").Number(packed ? int64_t(AddBlob(std::move(outcome.bytes))) : -1);
  json.Strings("conversions", outcome.conversions).Key("resources").Number(int64_t(outcome.resourceCount));
  json.Strings("notes", outcome.notes).Key("error").String(outcome.error);
  Findings(json, outcome.problems);
  return Finish(json, packed);
}

// The note alone, composed from the folder (see ReadFolderBlocks) as
// studio_skin composes it, without packing: what a frame of a drag needs.
// {composed, composeError, width, height, originX, originY, rects, rgba
// (blob, -1 when not composed), warnings}; ok when composed.
STUDIO_EXPORT("studio_compose") int StudioCompose(const uint8_t *entries, uint32_t count) {
  FolderFiles files;
  FindingList failure;
  if (!ReadFolderBlocks(entries, count, files, failure)) return Fail(failure);
  SkinParts parts;
  Preview preview;
  std::string composeError;
  bool composed = ComposeFolder("skin", files, PreviewOptions(), parts, preview, composeError);
  JsonWriter json = Begin(composed);
  ComposedNote(json, parts, composed, composeError, preview);
  Findings(json, FindingList());
  return Finish(json, composed);
}

// The skin being edited, from its folder: the note composed from the files
// as they are, whatever checks they fail (skintool preview of a folder),
// and the folder packed with the template as skintool pack packs it, whose
// findings are the live checks. {composed, composeError, width, height,
// originX, originY, rects, rgba (blob, -1 when not composed), warnings, dll
// (blob, -1 while a check fails), conversions, notes, error, findings}; ok
// when the skin packs.
STUDIO_EXPORT("studio_skin")
int StudioSkin(const uint8_t *entries, uint32_t count, const uint8_t *templateBytes, uint32_t templateSize,
               const uint8_t *templateName, uint32_t templateNameSize) {
  std::string name;
  FolderFiles files;
  std::vector<uint8_t> model;
  FolderPlan plan;
  if (!TakePackInputs(entries, count, templateBytes, templateSize, templateName, templateNameSize, files, model,
                      name, plan))
    return 0;

  ComposedPack shown;
  ComposeAndPackSkin("skin", files, PreviewOptions(), model, name, PackRunner(&kInMemoryRunner), shown);
  PackOutcome &outcome = shown.pack;
  JsonWriter json = Begin(shown.packed);
  ComposedNote(json, shown.parts, shown.composed, shown.composeError, shown.preview);
  json.Key("dll").Number(shown.packed ? int64_t(AddBlob(std::move(outcome.bytes))) : -1);
  json.Strings("conversions", outcome.conversions).Strings("notes", outcome.notes).Key("error").String(outcome.error);
  Findings(json, outcome.problems);
  return Finish(json, shown.packed);
}

// skintool unpack: {kind, files: [{name, bytes (blob)}]}, the four images
// and skin.ini, or the 121 pictures.
STUDIO_EXPORT("studio_unpack")
int StudioUnpack(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize) {
  std::string shown = ShownName(TakeText(name, nameSize), "library.dll");
  std::vector<uint8_t> given = Take(bytes, size);
  if (size > kLibraryFileLimit)
    return Fail(Rule::kFileRead,
                shown + ": cannot read the file: " + TooLargeReason(kLibraryFileLimit));
  FindingList failure;
  if (!Reserve(given.size(), failure)) return Fail(failure);
  UnpackOutcome outcome;
  bool unpacked = UnpackLibrary(shown, std::move(given), outcome);
  JsonWriter json = Begin(unpacked);
  json.Key("kind").String(KindName(outcome.kind)).Key("files").Open('[');
  for (auto &f : outcome.folder.files)
    json.Open('{').Key("name").String(f.first).Key("bytes").Number(int64_t(AddBlob(std::move(f.second)))).Close('}');
  json.Close(']');
  Findings(json, outcome.problems);
  return Finish(json, unpacked);
}

// The emoticons of a library, by id: {emoticons: [{id, width, height,
// rgba}]}, each `rgba` a blob of top-down RGBA; those that do not read are
// findings.
STUDIO_EXPORT("studio_emoticons")
int StudioEmoticons(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize) {
  std::string shown = ShownName(TakeText(name, nameSize), "smileys.dll"), error;
  Library library;
  FindingList failure;
  if (!OpenGiven(bytes, size, shown, library, failure)) return Fail(failure);
  if (DetectKind(library) != LibraryKind::kEmoticons)
    return Fail(Rule::kLibraryKind, shown + ": not an emoticon library");
  std::vector<const PeResource *> bitmaps;
  if (!EmoticonBitmaps(library, bitmaps, error)) return Fail(Rule::kEmoticonSet, error);
  FindingList problems;
  JsonWriter json = Begin(true);
  json.Key("emoticons").Open('[');
  for (const PeResource *bitmap : bitmaps) {
    const PeResource &r = *bitmap;
    const uint8_t *data = ResourceData(library, r);
    Image image;
    if (!data || !ImageFromDibResource(data, r.size, image, error)) {
      problems.push_back(ResourceFinding(Rule::kEmoticonSize, kTypeBitmap, r.name.id,
                                         "BITMAP " + std::to_string(r.name.id) + ": " +
                                             (data ? error : "outside the file")));
      continue;
    }
    json.Open('{').Key("id").Number(r.name.id).Key("width").Number(image.width).Key("height").Number(image.height);
    json.Key("rgba").Number(int64_t(AddBlob(std::move(image.rgba)))).Close('}');
  }
  json.Close(']');
  Findings(json, problems);
  return Finish(json, true);
}

// Emoticon `id` of the library replaced by a PNG, held to the rules pack
// holds an emoticon folder's pictures to (ReplaceEmoticon): blob `library`
// only when every check passes. {library, findings}.
STUDIO_EXPORT("studio_replace_emoticon")
int StudioReplaceEmoticon(const uint8_t *bytes, uint32_t size, const uint8_t *name, uint32_t nameSize, uint32_t id,
                          const uint8_t *png, uint32_t pngSize, const uint8_t *pngName, uint32_t pngNameSize) {
  std::string shown = ShownName(TakeText(name, nameSize), "smileys.dll");
  std::string picture = ShownName(TakeText(pngName, pngNameSize), "emoticon.png");
  std::vector<uint8_t> library = Take(bytes, size), file = Take(png, pngSize);
  if (size > kLibraryFileLimit)
    return Fail(Rule::kFileRead,
                shown + ": cannot read the file: " + TooLargeReason(kLibraryFileLimit));
  // Unpacked and packed again: the library twice over.
  FindingList failure;
  if (!Reserve(2 * library.size() + file.size(), failure)) return Fail(failure);
  PackOutcome outcome;
  // An id past 16 bits is none of the contract's: 0 stands for it.
  bool replaced = ReplaceEmoticon(shown, library, id <= 0xFFFF ? uint16_t(id) : 0, std::move(file),
                                  pngSize > kImageFileLimit ? TooLargeReason(kImageFileLimit) : "", picture,
                                  PackRunner(&kInMemoryRunner), outcome);
  JsonWriter json = Begin(replaced);
  json.Key("library").Number(replaced ? int64_t(AddBlob(std::move(outcome.bytes))) : -1);
  json.Key("error").String(outcome.error);
  FindingList findings = outcome.problems;
  if (!outcome.error.empty()) findings.push_back(PlainFinding(outcome.errorRule, outcome.error));
  Findings(json, findings);
  return Finish(json, replaced);
}
