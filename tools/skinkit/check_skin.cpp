// The skin library's contract: the exact resource set, how it is stored,
// the exports, the key colour, the four images as the library's own
// GetPNGSkin gives them, and layout records that fit the note image.
// One cause gives one line: what depends on a part that failed waits
// until that part is right, and a note says what waited.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "tools/skinkit/check.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/png_chunks.h"
#include "tools/skinkit/skin_records.h"

namespace {

const uint16_t kNote = kNoteImageId, kGlyphs = kGlyphImageId, kButtons = kButtonImageId;
const uint16_t kMain = kTextAreaId, kPin = kPinAreaId, kButtonArea = kButtonAreaId, kGlyphArea = kGlyphAreaId;
const uint16_t kCellCount = kCellCountId, kMask = kKeyColourId, kInfo = kCreditId;
const uint16_t *const kCells = kCellIds;
const SkinFolderImage &kNoteImage = kSkinFolderImages[0];

std::string Subject(const ResourceKey &type, const ResourceKey &name) {
  return TypeLabel(type) + " " + NameLabel(name);
}
std::string Dim(uint16_t id) { return "DORV_DIM " + std::to_string(id); }
std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
std::string Icons(int64_t n) { return std::to_string(n) + (n == 1 ? " icon" : " icons"); }
std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }
// "0x00FF00FF (255, 0, 255)"
std::string ColourText(uint32_t value) {
  char text[48];
  snprintf(text, sizeof text, "0x%08X (%u, %u, %u)", unsigned(value), unsigned(value & 0xFF),
           unsigned(value >> 8 & 0xFF), unsigned(value >> 16 & 0xFF));
  return text;
}


// 64-bit: a broken record may hold any 32-bit values.
int64_t Width(const RECT &r) { return int64_t(r.right) - r.left; }
int64_t Height(const RECT &r) { return int64_t(r.bottom) - r.top; }

// No pixel inside, however the corners are given.
bool IsEmpty(const RECT &r) { return r.left >= r.right || r.top >= r.bottom; }
std::string EmptyText(const RECT &r) {
  return "empty: got " + Size(Width(r), Height(r)) + ", expected right beyond left and bottom below top";
}

// Within the note image's frame, whatever its pixels.
bool InsideNote(const RECT &r) {
  return r.left >= 0 && r.top >= 0 && r.right <= kNoteImage.width && r.bottom <= kNoteImage.height;
}
const std::string kNotInsideNote = "not inside the note image: expected within 0, 0, " +
                                   std::to_string(kNoteWidth) + ", " + std::to_string(kNoteHeight);

// The rectangle of that size at r's top-left corner, where it lies
// within the note image.
bool FitAt(const RECT &r, int64_t width, int64_t height, RECT &fit) {
  if (r.left < 0 || r.top < 0 || int64_t(r.left) + width > kNoteImage.width ||
      int64_t(r.top) + height > kNoteImage.height)
    return false;
  fit = RECT{r.left, r.top, LONG(r.left + width), LONG(r.top + height)};
  return true;
}

// A suggestion awaiting its trial: the finding it belongs to and the words
// that follow the value in its line, "would fit" or "would".
struct Proposal {
  size_t finding;
  const char *words;
};

struct SkinCheck {
  const Library &library;
  CheckReport &report;
  std::map<uint16_t, Image> images;  // those that decoded as their header says, at the stated size
  std::set<uint16_t> keyFaults;      // images whose key colour is not where it must be
  std::map<uint16_t, RECT> rects;    // DORV_DIM records of 16 bytes that GetRectangle gives as stored
  std::set<std::pair<std::string, uint16_t>> faulty;  // resources with a fault of their own
  bool keyColourRecordRight = true;
  std::vector<Proposal> proposals;

  void Add(Finding finding) { report.violations.push_back(std::move(finding)); }
  void Add(Rule rule, const ResourceKey &type, uint16_t id, const std::string &line) {
    Add(LabelledFinding(rule, type, id, line));
  }
  // Labelled with the image as the contract calls it.
  void AddImage(Finding finding) {
    finding.label = Label::kImage;
    Add(std::move(finding));
  }
  void AddImage(Rule rule, uint16_t id, const std::string &line) { AddImage(LabelledFinding(rule, kTypeRcdata, id, line)); }
  void AddPlain(Rule rule, const std::string &line) { Add(PlainFinding(rule, line)); }
  // With a value for the subject, kept only if it passes every check
  // (TrySuggestions).
  void Add(Finding finding, const RECT &value, const char *words) {
    finding.suggestion = value;
    Add(std::move(finding));
    if (!report.violations.unshown) proposals.push_back({report.violations.shown.size() - 1, words});
  }
  void Note(const std::string &line) { report.notes.push_back(line); }

  void ExpectResource(const ResourceKey &type, uint16_t id, uint32_t size,
                      std::set<std::pair<std::string, uint16_t>> &known) {
    known.insert({type.ToString(), id});
    std::vector<const PeResource *> found = FindResources(library, type, IdKey(id));
    std::string subject = Subject(type, IdKey(id));
    if (found.empty()) {
      Add(ResourceFinding(Rule::kResourceMissing, type, id, "missing " + subject));
      faulty.insert({type.ToString(), id});
      return;
    }
    if (found.size() > 1)
      Add(Rule::kResourceSet, type, id, "got " + std::to_string(found.size()) + " copies, expected one");
    if (size && found[0]->size != size) {
      Add(Rule::kRecordSize, type, id,
          "got " + std::to_string(found[0]->size) + " bytes, expected " + std::to_string(size));
      faulty.insert({type.ToString(), id});
    }
  }

  void ResourceSet() {
    std::set<std::pair<std::string, uint16_t>> known;
    for (const SkinFolderImage &image : kSkinFolderImages) ExpectResource(kTypeRcdata, image.id, 0, known);
    for (const SkinFolderValue &value : kSkinFolderValues)
      ExpectResource(*value.type, value.id, value.recordSize, known);
    UnexpectedResources unexpected;
    for (const PeResource &r : library.pe.resources) {
      if (!r.name.isId || !known.count({r.type.ToString(), r.name.id})) {
        // Its language and code page matter no more than it does.
        AddUnexpected(unexpected, r.type, r.name);
        continue;
      }
      if (r.language != 0)
        Add(Rule::kLanguage, r.type, r.name.id,
            "got language " + std::to_string(r.language) + ", expected neutral (0)");
      if (library.isPe && r.codePage != kSkinCodePage)
        Add(Rule::kCodePage, r.type, r.name.id,
            "got code page " + std::to_string(r.codePage) + ", expected " + std::to_string(kSkinCodePage));
    }
    ReportUnexpected(unexpected, "", Rule::kResourceSet, report.violations);
    if (!library.isPe) Note("a .res file: code pages, exports and imports not checked");
  }

  bool Faulty(const ResourceKey &type, uint16_t id) const { return faulty.count({type.ToString(), id}) != 0; }

  void Exports() {
    if (!library.isPe) return;
    auto wanted = [](const PeExport &e) {
      for (const ContractExport &want : kSkinExports)
        if (e.ordinal == want.ordinal && e.name == want.name) return true;
      return false;
    };
    for (const ContractExport &want : kSkinExports) {
      bool found = false;
      for (const PeExport &e : library.pe.exports) found = found || (e.ordinal == want.ordinal && e.name == want.name);
      if (!found) AddPlain(Rule::kExports, std::string("missing export ") + want.name + " @" + std::to_string(want.ordinal));
    }
    for (const PeExport &e : library.pe.exports)
      if (!wanted(e))
        AddPlain(Rule::kExports, "unexpected export " + (e.name.empty() ? std::string("(by ordinal)") : EscapedText(e.name)) +
                                     " @" + std::to_string(e.ordinal));
    CheckImports(library, report.violations);
  }

  // Before the images: where the key colour must be is judged by it.
  void KeyColourRecord() {
    uint32_t value;
    const uint8_t *data;
    size_t size;
    if (Faulty(kTypeMask, kMask) || !FindResourceData(library, kTypeMask, kMask, data, size) ||
        !ReadU32Record(data, size, value) || value == kKeyColourRef)
      return;
    Add(Rule::kKeyColourRecord, kTypeMask, kMask,
        "got " + ColourText(value) + ", expected " + ColourText(kKeyColourRef) +
            ": " + KeyColourReason());
    keyColourRecordRight = false;
    Note("the images' key colour and the layout against the paper not checked until SKN_MASK is right");
  }

  void Records() {
    const uint8_t *data;
    size_t size;
    // Whole characters, so that unpack can give the text back as it is.
    std::string credit, problem;
    if (FindResourceData(library, kTypeInfo, kInfo, data, size) &&
        !ReadCreditTextExactly(data, size, credit, problem))
      Add(Rule::kCredit, kTypeInfo, kInfo, problem);
    for (const SkinFolderValue &e : kSkinFolderValues) {
      if (e.type != &kTypeDim || Faulty(kTypeDim, e.id)) continue;
      RECT rect;
      if (!FindResourceData(library, kTypeDim, e.id, data, size) || !ReadRectRecord(data, size, rect)) continue;
      // What the host gets must be what the record holds.
      RECT got;
      if (LibraryGetRectangle(library, e.id, got)) {
        if (memcmp(&got, &rect, sizeof rect) != 0) {
          Add(Rule::kRecordAsStored, kTypeDim, e.id,
              "GetRectangle gives " + RectText(got) + ", expected " + RectText(rect) +
                  ", what the record holds");
          continue;
        }
      } else if (LibraryHasSkinExports(library)) {
        Add(Rule::kRecordAsStored, kTypeDim, e.id, "GetRectangle finds no record");
        continue;
      }
      rects[e.id] = rect;
    }
  }

  // The host may call GetMarksCount and GetRectangle with any id: every id
  // of the contract's numbering must give a count of 0, the contract holding
  // none, and leave the RECT alone but for its DORV_DIM records. One line
  // for each, naming the first id that breaks it.
  void EveryId() {
    if (!LibraryHasSkinExports(library)) return;
    uint16_t low = kSkinFolderImages[0].id, high = low;
    for (const SkinFolderImage &image : kSkinFolderImages) low = std::min(low, image.id), high = std::max(high, image.id);
    for (const SkinFolderValue &value : kSkinFolderValues) low = std::min(low, value.id), high = std::max(high, value.id);
    const std::string range = " for every id from " + std::to_string(low) + " to " + std::to_string(high);
    std::string countLine, rectLine;
    uint32_t counts = 0, rects = 0, firstRect = 0;
    for (uint32_t id = low; id <= high; ++id) {
      DWORD count = 0;
      RECT rect;
      if (!LibraryGetMarksCount(library, id, count)) return;
      if (count != 0 && !counts++)
        countLine = "GetMarksCount(" + std::to_string(id) + ") gives " + std::to_string(count);
      if (FindSkinValue(kTypeDim, uint16_t(id))) continue;
      bool written = LibraryGetRectangle(library, id, rect);
      if (!library.codeFailure.empty()) return;
      if (written && !rects++) rectLine = "GetRectangle(" + std::to_string(id) + ") gives " + RectText(rect), firstRect = id;
    }
    auto more = [](uint32_t n) { return n > 1 ? " (and " + std::to_string(n - 1) + " more ids)" : std::string(); };
    if (counts)
      AddPlain(Rule::kMarksCount, countLine + more(counts) + ", expected 0" + range + ": a skin holds no DORV_MARKS_COUNT record");
    if (rects)
      AddPlain(Rule::kRecordAsStored, rectLine + more(rects) + ", expected the RECT left as it was: " +
                                          std::to_string(firstRect) + " is no DORV_DIM record of the skin");
  }

  // The file as stored: a PNG whose header has the form and size the host
  // is given. False when decoding it would only repeat the fault.
  bool PngFile(const SkinFolderImage &want, const uint8_t *data, size_t size) {
    PngFileInfo png = ReadPngInfo(data, size);
    auto add = [&](Rule rule, const std::string &line) { AddImage(rule, want.id, line); };
    if (!png.isPng) {
      add(Rule::kPngFile, "not a PNG file");
      return false;
    }
    if (!png.error.empty()) {
      add(Rule::kPngFile, "damaged PNG: " + png.error);
      return false;
    }
    if (png.interlace != 0) add(Rule::kPngFile, "got an interlaced file, expected one without interlacing");
    if (png.trailingBytes)
      add(Rule::kPngFile, "got " + std::to_string(png.trailingBytes) + " bytes after IEND, expected none");
    std::string damage;
    if (png.bitDepth == 8 && png.colorType == want.colorType && png.width == uint32_t(want.width) &&
        png.height == uint32_t(want.height)) {
      // What the skin's lenient decoder would make of a cut stream is no
      // picture to judge.
      if (ImageDataIntact(data, size, damage)) return true;
      add(Rule::kPngFile, damage);
      return false;
    }
    add(Rule::kImageForm, "got " + Size(png.width, png.height) + ", " + PngColorTypeName(png.colorType) + " at " +
                              std::to_string(png.bitDepth) + " bits, expected " + Size(want.width, want.height) +
                              ", " + PngColorTypeName(want.colorType) + " at 8 bits");
    return false;
  }

  void Images() {
    for (const SkinFolderImage &want : kSkinFolderImages) {
      const uint8_t *data;
      size_t size;
      if (!FindResourceData(library, kTypeRcdata, want.id, data, size)) continue;  // reported above
      if (!PngFile(want, data, size) || !LibraryHasSkinExports(library)) continue;
      HBITMAP bitmap = LibraryGetPngSkin(library, want.id);
      if (!bitmap) {
        AddImage(Rule::kImageBitmap, want.id, "GetPNGSkin gives no bitmap");
        continue;
      }
      Image image;
      std::string error;
      bool read = ImageFromBitmap(bitmap, image, error);
      DeleteObject(bitmap);
      if (!read) {
        AddImage(Rule::kImageBitmap, want.id, error);
        continue;
      }
      if (image.width != want.width || image.height != want.height || image.bitCount != want.bitCount) {
        AddImage(Rule::kImageBitmap, want.id,
            "GetPNGSkin gives " + Size(image.width, image.height) + " at " +
                std::to_string(image.bitCount) + " bits, expected " + Size(want.width, want.height) + " at " +
                std::to_string(want.bitCount));
        continue;
      }
      PixelRules(want.id, image);
      images[want.id] = std::move(image);
    }
    if (!LibraryHasSkinExports(library))
      Note("the skin's exports cannot be called (GetPNGSkin, GetRectangle): images and layout not checked");
  }

  // Where a pixel must, may or must not be key colour.
  enum class Key { kMust, kMustNot, kMay };

  static Key KeyRule(uint16_t id, const Image &image, int x, int y) {
    int w = image.width, h = image.height;
    if (id == kButtons) {
      // Square buttons side by side: their four corners, and nothing else.
      int bx = x % h;
      bool corner = (bx == 0 || bx == h - 1) && (y == 0 || y == h - 1);
      return corner ? Key::kMust : Key::kMustNot;
    }
    if (id == kGlyphs) return x % (w / 2) == 0 ? Key::kMust : Key::kMay;
    if (id == kNote) {
      bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      return corner ? Key::kMust : Key::kMay;
    }
    return Key::kMay;
  }

  static const char *MustBeKey(uint16_t id) {
    return id == kButtons ? "not key colour at a button's corner"
           : id == kGlyphs ? "not key colour in column 0 of a cell"
                           : "not key colour at a corner";
  }

  // One line per rule broken, whatever the number of pixels.
  void PixelRules(uint16_t id, const Image &image) {
    PixelTally nearKey = NearKeyTally();
    PixelTally alpha = NewPixelTally("not opaque", "alpha 255");
    PixelTally missingKey = MissingKeyTally(MustBeKey(id));
    PixelTally strayKey = NewPixelTally("key colour off the button corners", "the button's face");
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t *p = image.At(x, y);
        if (image.bitCount == 32 && p[3] != 255) alpha.Add(x, y, "alpha " + std::to_string(p[3]));
        if (!keyColourRecordRight) continue;
        Key rule = KeyRule(id, image, x, y);
        if (rule == Key::kMust && !IsKeyColour(p)) missingKey.Add(x, y, PixelHex(p));
        else if (rule == Key::kMustNot && IsKeyColour(p)) strayKey.Add(x, y, PixelHex(p));
        else if (IsNearKeyColour(p)) nearKey.Add(x, y, PixelHex(p));
      }
    }
    const std::pair<const PixelTally *, Rule> tallies[] = {{&missingKey, Rule::kKeyColourPlaces},
                                                           {&nearKey, Rule::kNearKeyColour},
                                                           {&strayKey, Rule::kKeyColourPlaces},
                                                           {&alpha, Rule::kOpaque}};
    for (const auto &t : tallies)
      if (t.first->count) AddImage(TallyFinding(t.second, kTypeRcdata, id, *t.first));
    if (missingKey.count || nearKey.count || strayKey.count) keyFaults.insert(id);
  }

  // Inside the note image and free of key colour: the paper itself. Off
  // it, `why` is the rule broken and the pixel that breaks it, if one does.
  struct OffPaper {
    Rule rule = Rule::kNone;
    std::string text;
    bool atPixel = false;
    int x = 0, y = 0;
  };
  static bool OnPaper(const RECT &r, const Image &note, OffPaper &why) {
    if (IsEmpty(r)) {
      why = {Rule::kRectNotEmpty, EmptyText(r)};
      return false;
    }
    if (!InsideNote(r)) {
      why = {Rule::kInsideNote, kNotInsideNote};
      return false;
    }
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (IsKeyColour(note.At(x, y))) {
          why = {Rule::kOnPaper, "key colour at " + At(x, y) + ", expected none: wholly on the paper", true, x, y};
          return false;
        }
    return true;
  }

  // The note image, where the layout can be judged against its paper: it
  // decoded and its key colour is where it must be.
  const Image *Paper() {
    auto note = images.find(kNote);
    if (note == images.end()) {
      // Without the exports there are no images; that has its note already.
      if (LibraryHasSkinExports(library)) Note("the layout against the paper not checked: the note image did not pass");
      return nullptr;
    }
    if (keyFaults.count(kNote)) {
      Note("the layout against the paper not checked until the note image's key colour is right");
      return nullptr;
    }
    return keyColourRecordRight ? &note->second : nullptr;
  }

  // The pin area, where the others can be placed by it: an empty one
  // has a line of its own and is no measure for them.
  const RECT *PinToPlaceBy() const {
    auto pin = rects.find(kPin);
    return pin == rects.end() || IsEmpty(pin->second) ? nullptr : &pin->second;
  }

  bool RequireOnPaper(uint16_t id, const Image *paper) {
    OffPaper why;
    auto it = rects.find(id);
    if (!paper || it == rects.end() || OnPaper(it->second, *paper, why)) return true;
    Finding f = RectFinding(why.rule, id, it->second, why.text);
    if (why.atPixel) PointAtPixel(f, why.x, why.y);
    Add(std::move(f));
    return false;
  }

  // The row of cells as most of them place it: the first cell's left and
  // top, and the size every cell shares.
  struct Row {
    bool known = false;
    RECT first = {};
    int64_t Right() const { return int64_t(first.right) + int64_t(kIconSide) * (kCellTotal - 1); }
  };

  static RECT CellOf(const RECT &first, int k) {
    int64_t step = int64_t(kIconSide) * k;
    RECT r = first;
    r.left = LONG(int64_t(first.left) + step);
    r.right = LONG(int64_t(first.right) + step);
    return r;
  }

  Row Cells(const Image *paper) {
    Row row;
    auto count = rects.find(kCellCount);
    if (count != rects.end()) {
      const RECT &c = count->second;
      if (c.left != kCellTotal || c.top || c.right || c.bottom) {
        const std::string why = " (fixed by the host: the number of icons and of cells)";
        std::string record = "got " + RectText(c) + ", expected " + RectText(RECT{kCellTotal, 0, 0, 0}) + why;
        // skin.ini gives the count alone ("icon count = 7"), the record
        // three zeros after it.
        bool countAlone = !c.top && !c.right && !c.bottom;
        Finding f = LabelledFinding(Rule::kIconCount, kTypeDim, kCellCount,
                                    countAlone ? "got " + Icons(c.left) + ", expected " + std::to_string(kCellTotal) + why
                                               : record);
        if (countAlone) f.recordMessage = record;
        // Its one legal value, which no other check depends on.
        f.hasSuggestion = true;
        f.suggestion = RECT{kCellTotal, 0, 0, 0};
        Add(std::move(f));
      }
    }
    // Each cell proposes where the first one lies; the place most of them
    // agree on is the row's, the first cell's on a tie. One cell moved
    // then gives one line, whichever it is.
    std::vector<std::pair<int, RECT>> places;  // cell index, its first cell
    for (int k = 0; k < kCellTotal; ++k) {
      auto cell = rects.find(kCells[k]);
      if (cell == rects.end()) continue;
      const RECT &b = cell->second;
      int64_t step = int64_t(kIconSide) * k;
      if (int64_t(b.left) - step < INT32_MIN || int64_t(b.right) - step < INT32_MIN) continue;  // fits no row
      places.push_back({k, RECT{LONG(b.left - step), b.top, LONG(b.right - step), b.bottom}});
    }
    size_t best = 0, bestVotes = 0;
    for (size_t i = 0; i < places.size(); ++i) {
      size_t votes = 0;
      for (const auto &p : places) votes += memcmp(&p.second, &places[i].second, sizeof(RECT)) == 0;
      if (votes > bestVotes) best = i, bestVotes = votes;
    }
    if (!bestVotes) return row;
    row.known = true;
    row.first = places[best].second;
    // A row that would run past the 32-bit range fits no cell.
    int64_t span = int64_t(kIconSide) * (kCellTotal - 1);
    if (int64_t(row.first.left) + span > INT32_MAX || int64_t(row.first.right) + span > INT32_MAX) row.known = false;

    bool anyOffPaper = false;
    for (int k = 0; k < kCellTotal; ++k) {
      auto cell = rects.find(kCells[k]);
      if (cell == rects.end()) continue;
      const RECT &b = cell->second;
      if (row.known) {
        RECT want = CellOf(row.first, k);
        if (memcmp(&want, &b, sizeof b) != 0) {
          Add(RectFinding(Rule::kCellRow, kCells[k], b,
                          "got " + RectText(b) + ", expected " + RectText(want) + " (cell " +
                              std::to_string(k + 1) + " of the row the other cells form, " +
                              std::to_string(kIconSide) + " apart)"),
              want, nullptr);
          continue;
        }
      }
      // Off the paper: the row's line, once.
      if (!anyOffPaper && !RequireOnPaper(kCells[k], paper)) anyOffPaper = true;
    }
    if (!row.known) return row;
    const RECT &first = row.first;
    RECT fit;
    if (Height(first) < kIconSide) {
      Finding f = RectFinding(Rule::kCellHeight, kCells[0], first,
                              "got cells " +
                                  std::to_string(Height(first)) + " high, expected " + std::to_string(kIconSide) +
                                  " or more (an icon's height)");
      if (Width(first) > 0 && Width(first) <= kNoteImage.width && FitAt(first, Width(first), kIconSide, fit))
        Add(std::move(f), fit, "would fit");
      else
        Add(std::move(f));
    }
    const RECT *pin = PinToPlaceBy();
    if (pin && row.Right() > pin->left) {
      RECT last = CellOf(first, kCellTotal - 1);
      Add(RectFinding(Rule::kCellsLeftOfPin, kCells[kCellTotal - 1], last,
                      "the row of cells ends at " +
                          std::to_string(row.Right()) + ", expected " + std::to_string(pin->left) +
                          " or less (left of the pin area " + Dim(kPin) + ")"));
    }
    return row;
  }

  void Layout() {
    const Image *paper = Paper();
    Row row = Cells(paper);
    TextArea(paper, row);
    PinArea(paper);
    ButtonArea(paper);
    GlyphArea(paper);
  }

  // On the paper, below the row of cells.
  void TextArea(const Image *paper, const Row &row) {
    auto it = rects.find(kMain);
    if (it == rects.end() || !RequireOnPaper(kMain, paper)) return;
    const RECT &r = it->second;
    if (row.known && r.top < row.first.bottom)
      Add(RectFinding(Rule::kTextBelowCells, kMain, r,
                      "got top " + std::to_string(r.top) + ", expected " +
                          std::to_string(row.first.bottom) + " or more (below the cells, which end at " +
                          std::to_string(row.first.bottom) + ")"));
  }

  // The pin reaches the top row, and the pin area covers all of it there.
  void PinArea(const Image *paper) {
    auto it = rects.find(kPin);
    if (it == rects.end()) return;
    const RECT &r = it->second;
    auto finding = [&](Rule rule, const std::string &line) { return RectFinding(rule, kPin, r, line); };
    if (IsEmpty(r)) {
      Add(finding(Rule::kRectNotEmpty, EmptyText(r)));
      return;
    }
    if (r.top > 0)
      Add(finding(Rule::kPinReachesRow0, "got top " + std::to_string(r.top) + ", expected 0 or less (the pin reaches row 0)"));
    else if (r.bottom <= 0)
      Add(finding(Rule::kPinReachesRow0,
                  "got bottom " + std::to_string(r.bottom) + ", expected 1 or more (the pin reaches row 0 inside it)"));
    if (!paper) return;
    int inside = 0, outsideFirst = -1, outsideLast = -1, tipLeft = r.left, tipRight = r.right;
    for (int x = 0; x < paper->width; ++x) {
      if (IsKeyColour(paper->At(x, 0))) continue;
      if (x >= r.left && x < r.right) {
        ++inside;
        continue;
      }
      if (outsideFirst < 0) outsideFirst = x;
      outsideLast = x;
      tipLeft = x < tipLeft ? x : tipLeft;
      tipRight = x + 1 > tipRight ? x + 1 : tipRight;
    }
    if (outsideFirst >= 0) {
      RECT fit = {LONG(tipLeft), r.top < 0 ? r.top : 0, LONG(tipRight), r.bottom > 0 ? r.bottom : 1};
      Finding f = finding(Rule::kPinCoversRow0, "row 0 of the note image is not key colour from " +
                                                    At(outsideFirst, 0) + " to " + At(outsideLast, 0) +
                                                    ", outside the pin area; expected the pin area to cover all of "
                                                    "row 0 that is not key colour");
      PointAtBox(f, outsideFirst, 0, outsideLast + 1, 1);
      Add(std::move(f), fit, "would");
    } else if (!inside) {
      Add(finding(Rule::kPinCoversRow0,
                  "row 0 of the note image is all key colour; expected the pin to reach row 0 inside it"));
    }
  }

  // Along the bottom edge and partly over the torn edge, one pixel round
  // the button strip.
  void ButtonArea(const Image *paper) {
    auto it = rects.find(kButtonArea);
    if (it == rects.end()) return;
    const RECT &r = it->second;
    auto finding = [&](Rule rule, const std::string &line) { return RectFinding(rule, kButtonArea, r, line); };
    RECT fit;
    if (Width(r) != kButtonStripWidth || Height(r) != kButtonStripHeight) {
      Finding f = finding(Rule::kButtonStripSize, "got " + Size(Width(r), Height(r)) + ", expected " +
                                                      Size(kButtonStripWidth, kButtonStripHeight) +
                                                      ", the button strip's " + Size(kButtonCount * kButtonSide, kButtonSide) +
                                                      " plus a pixel round it");
      if (FitAt(r, kButtonStripWidth, kButtonStripHeight, fit)) Add(std::move(f), fit, "would fit");
      else Add(std::move(f));
      return;
    }
    if (!InsideNote(r)) {
      Add(finding(Rule::kInsideNote, kNotInsideNote));
      return;
    }
    if (r.bottom < kButtonStripLowestBottom)
      Add(finding(Rule::kButtonStripBottom, "got bottom " + std::to_string(r.bottom) + ", expected " +
                                                std::to_string(kButtonStripLowestBottom) +
                                                " or more (along the bottom edge of the note)"));
    if (!paper) return;
    int key = 0, onPaper = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) (IsKeyColour(paper->At(x, y)) ? key : onPaper)++;
    bool fits = !(key && onPaper) && TornEdgeFit(r, *paper, fit);
    auto add = [&](const std::string &line) {
      if (fits) Add(finding(Rule::kButtonStripTornEdge, line), fit, "would");
      else Add(finding(Rule::kButtonStripTornEdge, line));
    };
    if (!key) add("no key colour inside; expected it partly over the torn edge");
    if (!onPaper) add("all key colour inside; expected it partly on the paper");
  }

  // The place for the strip nearest r along the bottom edge with both key
  // colour and paper inside; false when there is none.
  static bool TornEdgeFit(const RECT &r, const Image &paper, RECT &best) {
    const int w = kButtonStripWidth, h = kButtonStripHeight, lowestTop = kButtonStripLowestBottom - h;
    // Key pixels above and left of each point, so that each place is
    // counted in four reads.
    std::vector<int> keys(size_t(paper.width + 1) * size_t(paper.height + 1), 0);
    auto at = [&](int x, int y) -> int & { return keys[size_t(y) * size_t(paper.width + 1) + size_t(x)]; };
    for (int y = 0; y < paper.height; ++y)
      for (int x = 0; x < paper.width; ++x)
        at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (IsKeyColour(paper.At(x, y)) ? 1 : 0);
    int64_t bestDistance = -1;
    for (int top = lowestTop; top + h <= paper.height; ++top)
      for (int left = 0; left + w <= paper.width; ++left) {
        int key = at(left + w, top + h) - at(left, top + h) - at(left + w, top) + at(left, top);
        if (key == 0 || key == w * h) continue;
        int64_t distance = std::llabs(int64_t(left) - r.left) + std::llabs(int64_t(top) - r.top);
        if (bestDistance >= 0 && distance >= bestDistance) continue;
        bestDistance = distance;
        best = RECT{left, top, left + w, top + h};
      }
    return bestDistance >= 0;
  }

  // The glyph pair's size, on the paper, right of the pin area.
  void GlyphArea(const Image *paper) {
    auto area = rects.find(kGlyphArea);
    if (area == rects.end()) return;
    const RECT &r = area->second;
    const RECT *pin = PinToPlaceBy();
    std::string size;
    RECT fit;
    bool fits = false;
    if (Width(r) != kGlyphAreaWidth || Height(r) != kGlyphAreaHeight) {
      // The suggestion keeps clear of the pin, so that it is the one line.
      RECT at = r;
      if (pin && at.left < pin->right) at.left = pin->right;
      size = "got " + Size(Width(r), Height(r)) + ", expected " + Size(kGlyphAreaWidth, kGlyphAreaHeight) +
             ", the glyph pair's size";
      fits = FitAt(at, kGlyphAreaWidth, kGlyphAreaHeight, fit);
    }
    auto add = [&](Rule rule, const std::string &line) {
      Finding f = RectFinding(rule, kGlyphArea, r, line);
      if (fits) Add(std::move(f), fit, "would fit");
      else Add(std::move(f));
    };
    if (!InsideNote(r)) {
      add(Rule::kInsideNote, kNotInsideNote + (size.empty() ? "" : "; " + size));
      return;
    }
    if (!size.empty()) {
      add(Rule::kGlyphAreaSize, size);
      return;
    }
    RequireOnPaper(kGlyphArea, paper);
    if (pin && r.left < pin->right)
      Add(RectFinding(Rule::kGlyphAreaRightOfPin, kGlyphArea, r,
                      "got left " + std::to_string(r.left) + ", expected " + std::to_string(pin->right) +
                          " or more (right of the pin area " + Dim(kPin) + ")"));
  }

  // Keeps each proposed value that passes every check of the layout: the
  // layout checked again with it, its subject has no finding and no other
  // has one it did not have before. The rest are dropped.
  // The note's pixels to try a suggestion against: those the exports gave,
  // else the stored PNG read by our own decoder (data, not the library's
  // code, which runs only once the data passes). False when there are none
  // whose key colour is where it must be: then no value can be known to
  // pass, and none is suggested.
  bool TrialPaper(std::map<uint16_t, Image> &paper) const {
    if (!keyColourRecordRight || keyFaults.count(kNote)) return false;
    paper = images;
    if (images.count(kNote)) return true;
    const uint8_t *data;
    size_t size;
    AuthorPng png;
    std::string problem;
    if (!FindResourceData(library, kTypeRcdata, kNote, data, size) ||
        !DecodeAuthorPng(std::vector<uint8_t>(data, data + size), png, problem) || png.width != kNoteImage.width ||
        png.height != kNoteImage.height)
      return false;
    Image note;
    note.width = png.width, note.height = png.height, note.bitCount = kNoteImage.bitCount;
    note.rgba = std::move(png.rgba);
    CheckReport scratch;
    SkinCheck judge{library, scratch, {}, {}, {}, faulty, true, {}};
    judge.PixelRules(kNote, note);
    if (judge.keyFaults.count(kNote)) return false;
    paper[kNote] = std::move(note);
    return true;
  }

  using LayoutLines = std::set<std::pair<uint16_t, std::string>>;

  // The layout's findings with these records against this paper.
  LayoutLines LayoutWith(const std::map<uint16_t, RECT> &trial, const std::map<uint16_t, Image> &paper,
                         bool &complete) const {
    CheckReport scratch;
    SkinCheck again{library, scratch, paper, keyFaults, trial, faulty, keyColourRecordRight, {}};
    again.Layout();
    LayoutLines lines;
    for (const Finding &f : scratch.violations)
      if (f.type == "DORV_DIM") lines.insert({f.id, f.message});
    complete = scratch.violations.unshown == 0;
    return lines;
  }

  void TrySuggestions() {
    std::vector<Proposal> pending;
    pending.swap(proposals);
    std::map<uint16_t, Image> paper;
    bool complete = true, known = TrialPaper(paper);
    LayoutLines before = known ? LayoutWith(rects, paper, complete) : LayoutLines();
    for (const Proposal &p : pending) {
      Finding &f = report.violations.shown[p.finding];
      std::map<uint16_t, RECT> trial = rects;
      bool row = f.rule == Rule::kCellHeight;  // the row keeps its pitch
      for (int k = 0; k < kCellTotal && row; ++k)
        if (trial.count(kCells[k])) trial[kCells[k]] = CellOf(f.suggestion, k);
      if (!row) trial[f.id] = f.suggestion;
      if (!known || !complete || !Passes(LayoutWith(trial, paper, complete), f.id, before) || !complete) {
        f.suggestion = RECT{};
        continue;
      }
      f.hasSuggestion = true;
      if (p.words) f.message += " (" + RectText(f.suggestion) + " " + p.words + ")";
    }
  }

  // No line about the subject (any cell, for the first cell's), and none
  // that was not there before.
  static bool Passes(const LayoutLines &after, uint16_t id, const LayoutLines &before) {
    for (const auto &line : after) {
      bool cell = false;
      for (uint16_t c : kCellIds) cell = cell || line.first == c;
      if (line.first == id || (id == kCells[0] && cell) || !before.count(line)) return false;
    }
    return true;
  }
};

}  // namespace

CheckReport CheckSkinArtwork(const std::map<uint16_t, Image> &images, const std::map<uint16_t, RECT> &rects) {
  CheckReport report;
  report.kind = LibraryKind::kSkin;
  Library none;  // no resources, no code: only what is given is judged
  SkinCheck check{none, report, {}, {}, rects, {}, true, {}};
  for (const SkinFolderImage &want : kSkinFolderImages) {
    auto image = images.find(want.id);
    if (image == images.end()) continue;
    if (image->second.width != want.width || image->second.height != want.height) {
      check.AddImage(Rule::kImageForm, want.id,
                "got " + Size(image->second.width, image->second.height) +
                    ", expected " + Size(want.width, want.height));
      continue;
    }
    check.PixelRules(want.id, image->second);
    check.images[want.id] = image->second;
  }
  check.Layout();
  return report;
}

CheckReport CheckSkinLibrary(const Library &library) {
  CheckReport report;
  report.kind = LibraryKind::kSkin;
  SkinCheck check{library, report, {}, {}, {}, {}, true, {}};
  check.ResourceSet();
  check.Exports();
  check.KeyColourRecord();
  check.Records();
  check.EveryId();
  check.Images();
  check.Layout();
  check.TrySuggestions();
  return report;
}
