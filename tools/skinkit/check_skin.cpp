// The skin library's contract: the exact resource set, how it is stored,
// the exports, the four images as the library's own GetPNGSkin gives them,
// the key colour, and layout records that fit the note image.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "tools/skinkit/check.h"
#include "tools/skinkit/pixels.h"
#include "tools/skinkit/png_chunks.h"
#include "tools/skinkit/skin_records.h"

namespace {

enum : uint16_t {
  kNote = 25000,
  kIcons = 25001,
  kGlyphs = 25002,
  kButtons = 25017,
  kMain = 25010,
  kPin = 25011,
  kButtonArea = 25018,
  kGlyphArea = 25019,
  kCellCount = 25022,
  kMask = 25016,
  kInfo = 25020,
  kVertTbr = 25021,
};

// The row of cells, in order; the ids are not contiguous.
const uint16_t kCells[] = {25012, 25013, 25014, 25015, 25023, 25024, 25025};
const int kCellTotal = 7;

struct Expected {
  const ResourceKey *type;
  uint16_t id;
  uint32_t size;  // 0: any (the PNG files)
};

const Expected kResourceSet[] = {
    {&kTypeRcdata, kNote, 0},    {&kTypeRcdata, kIcons, 0},    {&kTypeRcdata, kGlyphs, 0},
    {&kTypeRcdata, kButtons, 0}, {&kTypeDim, kMain, 16},       {&kTypeDim, kPin, 16},
    {&kTypeDim, 25012, 16},      {&kTypeDim, 25013, 16},       {&kTypeDim, 25014, 16},
    {&kTypeDim, 25015, 16},      {&kTypeMask, kMask, 4},       {&kTypeDim, kButtonArea, 16},
    {&kTypeDim, kGlyphArea, 16}, {&kTypeInfo, kInfo, 256},     {&kTypeVertTbr, kVertTbr, 4},
    {&kTypeDim, kCellCount, 16}, {&kTypeDim, 25023, 16},       {&kTypeDim, 25024, 16},
    {&kTypeDim, 25025, 16},
};

struct ExpectedImage {
  uint16_t id;
  const char *what;
  int width, height, bitCount;
  uint8_t colorType;
};

const ExpectedImage kImages[] = {
    {kNote, "note image", 200, 200, 24, 2},
    {kIcons, "icon strip", 112, 16, 32, 6},
    {kGlyphs, "glyph pair", 26, 12, 24, 2},
    {kButtons, "button strip", 144, 12, 32, 6},
};

const size_t kPixelReportsPerImage = 4;

std::string Subject(const ResourceKey &type, const ResourceKey &name) {
  return TypeLabel(type) + " " + name.ToString();
}
std::string Rcdata(uint16_t id) { return "RCDATA " + std::to_string(id); }
std::string Dim(uint16_t id) { return "DORV_DIM " + std::to_string(id); }
std::string At(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
std::string Hex(const uint8_t *p) {
  char text[16];
  snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
  return text;
}

struct SkinCheck {
  const Library &library;
  CheckReport &report;
  std::map<uint16_t, Image> images;  // those that decoded at their stated size
  std::map<uint16_t, RECT> rects;    // DORV_DIM records of 16 bytes or more

  void Add(const std::string &line) { report.violations.push_back(line); }

  void ResourceSet() {
    std::set<std::pair<std::string, uint16_t>> known;
    for (const Expected &e : kResourceSet) {
      known.insert({e.type->ToString(), e.id});
      std::vector<const PeResource *> found = FindResources(library, *e.type, IdKey(e.id));
      std::string subject = Subject(*e.type, IdKey(e.id));
      if (found.empty()) {
        Add("missing " + subject);
        continue;
      }
      if (found.size() > 1) Add(subject + ": occurs " + std::to_string(found.size()) + " times, once expected");
      if (e.size && found[0]->size != e.size)
        Add(subject + ": " + std::to_string(found[0]->size) + " bytes, " + std::to_string(e.size) +
            " expected");
    }
    for (const PeResource &r : library.pe.resources) {
      std::string subject = Subject(r.type, r.name);
      if (!r.name.isId || !known.count({r.type.ToString(), r.name.id}))
        Add("unexpected resource " + subject);
      if (r.language != 0)
        Add(subject + ": language " + std::to_string(r.language) + ", neutral (0) expected");
      if (library.isPe && r.codePage != 1252)
        Add(subject + ": code page " + std::to_string(r.codePage) + ", 1252 expected");
    }
    if (!library.isPe) report.notes.push_back("a .res file: code pages, exports and imports not checked");
  }

  void Exports() {
    if (!library.isPe) return;
    static const PeExport kExports[] = {{1, "GetMarksCount"}, {2, "GetPNGSkin"}, {3, "GetRectangle"}};
    for (const PeExport &want : kExports) {
      bool found = false;
      for (const PeExport &e : library.pe.exports) found = found || (e.ordinal == want.ordinal && e.name == want.name);
      if (!found) Add("missing export " + want.name + " @" + std::to_string(want.ordinal));
    }
    for (const PeExport &e : library.pe.exports) {
      bool wanted = false;
      for (const PeExport &want : kExports) wanted = wanted || (e.ordinal == want.ordinal && e.name == want.name);
      if (!wanted)
        Add("unexpected export " + (e.name.empty() ? std::string("(by ordinal)") : e.name) + " @" +
            std::to_string(e.ordinal));
    }
    CheckImports(library, report.violations);
  }

  void PngFile(const ExpectedImage &want, const uint8_t *data, size_t size) {
    PngFileInfo png = ReadPngInfo(data, size);
    std::string subject = Rcdata(want.id);
    if (!png.isPng) {
      Add(subject + ": not a PNG file");
      return;
    }
    if (!png.error.empty()) Add(subject + ": damaged PNG: " + png.error);
    if (!png.hasHeader) return;
    if (png.bitDepth != 8 || png.colorType != want.colorType)
      Add(subject + ": colour type " + std::to_string(png.colorType) + " at " + std::to_string(png.bitDepth) +
          " bits, colour type " + std::to_string(want.colorType) + " at 8 bits expected");
    if (png.interlace != 0) Add(subject + ": interlaced; the artwork is not");
    if (png.trailingBytes) Add(subject + ": " + std::to_string(png.trailingBytes) + " bytes after IEND");
  }

  void Images() {
    for (const ExpectedImage &want : kImages) {
      const uint8_t *data;
      size_t size;
      if (!FindResourceData(library, kTypeRcdata, want.id, data, size)) continue;  // reported above
      PngFile(want, data, size);
      if (!LibraryHasSkinExports(library)) continue;
      std::string subject = Rcdata(want.id) + " (" + want.what + ")";
      HBITMAP bitmap = LibraryGetPngSkin(library, want.id);
      if (!bitmap) {
        Add(subject + ": GetPNGSkin gives no bitmap");
        continue;
      }
      Image image;
      std::string error;
      bool read = ImageFromBitmap(bitmap, image, error);
      DeleteObject(bitmap);
      if (!read) {
        Add(subject + ": " + error);
        continue;
      }
      if (image.width != want.width || image.height != want.height || image.bitCount != want.bitCount) {
        Add(subject + ": decodes to " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " at " + std::to_string(image.bitCount) + " bits, " + std::to_string(want.width) + " x " +
            std::to_string(want.height) + " at " + std::to_string(want.bitCount) + " expected");
        continue;
      }
      KeyColourRules(want.id, subject, image);
      images[want.id] = std::move(image);
    }
    if (!LibraryHasSkinExports(library))
      Add("the skin's exports cannot be called (GetPNGSkin, GetRectangle): images not checked");
  }

  // Where a pixel must, may or must not be key colour.
  enum class Key { kMust, kMustNot, kMay };

  Key Rule(uint16_t id, const Image &image, int x, int y) const {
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

  void KeyColourRules(uint16_t id, const std::string &subject, const Image &image) {
    size_t nearKey = 0, alpha = 0, missingKey = 0, strayKey = 0;
    auto report = [&](size_t &count, const std::string &line) {
      if (count++ < kPixelReportsPerImage) Add(subject + ": " + line);
    };
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t *p = image.At(x, y);
        if (IsNearKeyColour(p))
          report(nearKey, "pixel " + At(x, y) + " is " + Hex(p) + ", less than 64 off the key colour FF00FF");
        if (image.bitCount == 32 && p[3] != 255)
          report(alpha, "pixel " + At(x, y) + " has alpha " + std::to_string(p[3]) + ", 255 expected");
        Key rule = Rule(id, image, x, y);
        if (rule == Key::kMust && !IsKeyColour(p))
          report(missingKey, "pixel " + At(x, y) + " is " + Hex(p) + ", key colour expected");
        if (rule == Key::kMustNot && IsKeyColour(p))
          report(strayKey, "pixel " + At(x, y) + " is key colour; only the button corners may be");
      }
    }
    for (size_t count : {nearKey, alpha, missingKey, strayKey})
      if (count > kPixelReportsPerImage)
        Add(subject + ": and " + std::to_string(count - kPixelReportsPerImage) + " more such pixels");
    if (id == kButtons && image.width % image.height)
      Add(subject + ": width " + std::to_string(image.width) + " is no whole number of " +
          std::to_string(image.height) + "-pixel buttons");
  }

  void Records() {
    uint32_t value;
    const uint8_t *data;
    size_t size;
    if (FindResourceData(library, kTypeMask, kMask, data, size) && ReadU32Record(data, size, value) &&
        value != 0x00FF00FF) {
      char text[96];
      snprintf(text, sizeof text, "SKN_MASK 25016: 0x%08X, the key colour 0x00FF00FF expected", unsigned(value));
      Add(text);
    }
    if (FindResourceData(library, kTypeInfo, kInfo, data, size)) {
      bool terminated;
      ReadCreditText(data, size, terminated);
      if (!terminated) Add("SKN_INFO 25020: the credit text has no terminating zero");
    }
    for (const Expected &e : kResourceSet) {
      if (e.type != &kTypeDim) continue;
      RECT rect;
      if (!FindResourceData(library, kTypeDim, e.id, data, size) || !ReadRectRecord(data, size, rect)) continue;
      rects[e.id] = rect;
      // What the host gets must be what the record holds.
      RECT got;
      if (LibraryGetRectangle(library, e.id, got)) {
        if (memcmp(&got, &rect, sizeof rect) != 0)
          Add(Dim(e.id) + ": GetRectangle gives " + RectText(got) + ", the record holds " + RectText(rect));
      } else if (LibraryHasSkinExports(library)) {
        Add(Dim(e.id) + ": GetRectangle finds no record");
      }
    }
  }

  // Inside the note image and free of key colour: the paper itself.
  bool OnPaper(const RECT &r, const Image &note, std::string &why) const {
    if (r.left < 0 || r.top < 0 || r.right > note.width || r.bottom > note.height || r.left >= r.right ||
        r.top >= r.bottom) {
      why = "not inside the note image";
      return false;
    }
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (IsKeyColour(note.At(x, y))) {
          why = "key colour at " + At(x, y) + ", not wholly on the paper";
          return false;
        }
    return true;
  }

  void RequireOnPaper(uint16_t id, const Image &note) {
    std::string why;
    auto it = rects.find(id);
    if (it != rects.end() && !OnPaper(it->second, note, why)) Add(Dim(id) + " (" + RectText(it->second) + "): " + why);
  }

  // 64-bit: a broken record may hold any 32-bit values.
  static int64_t Width(const RECT &r) { return int64_t(r.right) - r.left; }
  static int64_t Height(const RECT &r) { return int64_t(r.bottom) - r.top; }

  void Layout() {
    auto note = images.find(kNote);
    if (note != images.end()) {
      RequireOnPaper(kMain, note->second);
      for (uint16_t id : kCells) RequireOnPaper(id, note->second);
      RequireOnPaper(kGlyphArea, note->second);
      PinArea(note->second);
      ButtonArea(note->second);
    }
    Cells();
    auto glyphs = images.find(kGlyphs);
    auto area = rects.find(kGlyphArea);
    if (glyphs != images.end() && area != rects.end() &&
        (Width(area->second) != glyphs->second.width || Height(area->second) != glyphs->second.height))
      Add(Dim(kGlyphArea) + ": " + std::to_string(Width(area->second)) + " x " + std::to_string(Height(area->second)) +
          ", the glyph pair's size " + std::to_string(glyphs->second.width) + " x " +
          std::to_string(glyphs->second.height) + " expected");
    auto pin = rects.find(kPin);
    if (area != rects.end() && pin != rects.end() && area->second.left < pin->second.right)
      Add(Dim(kGlyphArea) + ": left " + std::to_string(area->second.left) + " is not right of the pin area (" +
          Dim(kPin) + " ends at " + std::to_string(pin->second.right) + ")");
  }

  // The pin reaches the top row, and the pin area covers all of it there.
  void PinArea(const Image &note) {
    auto it = rects.find(kPin);
    if (it == rects.end()) return;
    const RECT &r = it->second;
    std::string subject = Dim(kPin) + " (" + RectText(r) + ")";
    if (r.top > 0) Add(subject + ": does not reach row 0, where the pin does");
    int inside = 0;
    for (int x = 0; x < note.width; ++x) {
      if (IsKeyColour(note.At(x, 0))) continue;
      if (x < r.left || x >= r.right) {
        Add(subject + ": the pin's tip at " + At(x, 0) + " lies outside it");
        return;
      }
      ++inside;
    }
    if (!inside) Add(subject + ": row 0 of the note image shows no pin (it is all key colour)");
  }

  // Along the bottom edge and partly over the torn edge, one pixel round
  // the button strip.
  void ButtonArea(const Image &note) {
    auto it = rects.find(kButtonArea);
    if (it == rects.end()) return;
    const RECT &r = it->second;
    std::string subject = Dim(kButtonArea) + " (" + RectText(r) + ")";
    if (r.left < 0 || r.top < 0 || r.right > note.width || r.bottom > note.height || r.left >= r.right ||
        r.top >= r.bottom) {
      Add(subject + ": not inside the note image");
      return;
    }
    if (r.bottom < note.height * 9 / 10) Add(subject + ": not along the bottom edge of the note");
    int key = 0, paper = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) (IsKeyColour(note.At(x, y)) ? key : paper)++;
    if (!key) Add(subject + ": does not reach over the torn edge (no key colour inside)");
    if (!paper) Add(subject + ": lies wholly off the paper");
    auto buttons = images.find(kButtons);
    if (buttons != images.end() &&
        (Width(r) != buttons->second.width + 2 || Height(r) != buttons->second.height + 2))
      Add(subject + ": " + std::to_string(Width(r)) + " x " + std::to_string(Height(r)) + ", the button strip's " +
          std::to_string(buttons->second.width) + " x " + std::to_string(buttons->second.height) +
          " plus a pixel round it expected");
  }

  // Seven equal cells in a row at the pitch of the icons, and the count
  // record that says seven.
  void Cells() {
    auto count = rects.find(kCellCount);
    if (count != rects.end()) {
      const RECT &c = count->second;
      if (c.left != kCellTotal || c.top || c.right || c.bottom)
        Add(Dim(kCellCount) + ": " + RectText(c) + ", 7, 0, 0, 0 expected (the number of cells and icons)");
    }
    auto icons = images.find(kIcons);
    int pitch = icons != images.end() ? icons->second.height : 0;
    if (icons != images.end() && icons->second.width != pitch * kCellTotal)
      Add(Rcdata(kIcons) + ": " + std::to_string(icons->second.width) + " pixels wide, seven square icons expected");
    auto first = rects.find(kCells[0]);
    if (first == rects.end()) return;
    for (int k = 1; k < kCellTotal; ++k) {
      auto cell = rects.find(kCells[k]);
      if (cell == rects.end()) continue;
      const RECT &a = first->second, &b = cell->second;
      std::string subject = Dim(kCells[k]) + " (" + RectText(b) + ")";
      if (b.top != a.top || Width(b) != Width(a) || Height(b) != Height(a))
        Add(subject + ": not level with and the size of the first cell " + Dim(kCells[0]));
      if (pitch && int64_t(b.left) - a.left != int64_t(pitch) * k)
        Add(subject + ": left " + std::to_string(b.left) + ", " + std::to_string(int64_t(a.left) + int64_t(pitch) * k) +
            " expected (cell " + std::to_string(k) + " at the icons' pitch of " + std::to_string(pitch) + ")");
    }
    if (pitch && Height(first->second) < pitch)
      Add(Dim(kCells[0]) + ": " + std::to_string(Height(first->second)) + " pixels high, too low for a " +
          std::to_string(pitch) + "-pixel icon");
  }
};

}  // namespace

CheckReport CheckSkinLibrary(const Library &library) {
  CheckReport report;
  report.kind = LibraryKind::kSkin;
  SkinCheck check{library, report, {}, {}};
  check.ResourceSet();
  check.Exports();
  check.Images();
  check.Records();
  check.Layout();
  return report;
}
