// skintool preview: the paper with its key colour keyed out, the icons in
// the row of cells, the glyph pair and the button strip in their areas, as
// the library's GetPNGSkin and GetRectangle give them, or as a folder's
// files hold them.
#include "tools/skinkit/preview.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tools/skinkit/host_png.h"
#include "tools/skinkit/skin_folder.h"

namespace {

const uint16_t kNote = kNoteImageId, kIcons = kIconImageId, kGlyphs = kGlyphImageId, kButtons = kButtonImageId;
const uint16_t *const kCells = kCellIds;
const uint16_t kGlyphArea = kGlyphAreaId, kButtonArea = kButtonAreaId;

// Every record that is a rectangle on the note, in skin.ini's order; the
// icon count is a record of that type but no rectangle.
std::vector<uint16_t> Rectangles() {
  std::vector<uint16_t> ids;
  for (const SkinFolderValue &value : kSkinFolderValues)
    if (value.kind == SkinValueKind::kRect) ids.push_back(value.id);
  return ids;
}

const Rgba kOutlineColours[] = {
    {230, 30, 30, 255}, {20, 140, 230, 255}, {20, 170, 60, 255}, {200, 100, 0, 255},
    {150, 40, 200, 255}, {0, 150, 150, 255}, {90, 90, 90, 255},
};

bool SkinImage(const Library &library, uint16_t id, Image &image, std::vector<std::string> &warnings) {
  HBITMAP bitmap = LibraryGetPngSkin(library, id);
  if (!bitmap) {
    warnings.push_back("GetPNGSkin(" + std::to_string(id) + ") gives no bitmap");
    return false;
  }
  std::string error;
  bool read = ImageFromBitmap(bitmap, image, error);
  DeleteObject(bitmap);
  if (!read) warnings.push_back("image " + std::to_string(id) + ": " + error);
  return read;
}

// A label that fits the rectangle: the whole name, else its number
// ("cell 3" gives "3"), else its first word.
std::string FittingLabel(const std::string &name, int width, int pixel) {
  if (TextWidth(name, pixel) + 2 <= width) return name;
  size_t space = name.find_last_of(' ');
  if (space == std::string::npos) return name;
  std::string last = name.substr(space + 1);
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos) return last;
  return name.substr(0, name.find(' '));
}

void Overlay(Canvas &canvas, const Preview &preview, const SkinParts &parts, int scale) {
  int pixel = std::max(1, scale / 2);
  size_t colour = 0;
  for (const auto &entry : parts.rects) {
    const RECT &r = entry.second;
    Rgba c = kOutlineColours[colour++ % (sizeof kOutlineColours / sizeof kOutlineColours[0])];
    int left = (r.left + preview.originX) * scale, top = (r.top + preview.originY) * scale;
    int right = (r.right + preview.originX) * scale, bottom = (r.bottom + preview.originY) * scale;
    OutlineRect(canvas, left, top, right, bottom, c);
    // The label on a box of the outline's colour at the top-left corner,
    // inside the rectangle so neighbours do not cover each other's.
    auto name = parts.labels.find(entry.first);
    std::string label = name == parts.labels.end() ? std::to_string(entry.first)
                                                   : FittingLabel(name->second, right - left, pixel);
    int x = left + 1, y = top + 1;
    FillRect(canvas, x, y, x + TextWidth(label, pixel) + 2, y + TextHeight(pixel) + 2, c);
    DrawText(canvas, x + 1, y + 1, label, pixel, Rgba{255, 255, 255, 255});
  }
}

}  // namespace

void SkinPartsFromLibrary(const Library &library, SkinParts &parts, std::vector<std::string> &warnings) {
  parts.name = library.path;
  for (uint16_t id : {kNote, kIcons, kGlyphs, kButtons}) {
    Image image;
    if (SkinImage(library, id, image, warnings)) parts.images[id] = std::move(image);
  }
  for (uint16_t id : Rectangles()) {
    RECT r;
    if (LibraryGetRectangle(library, id, r)) parts.rects.push_back({id, r});
    else warnings.push_back("no rectangle " + std::to_string(id));
  }
}

void SkinPartsFromFolder(const std::string &name, const FolderFiles &folder, SkinParts &parts,
                         std::vector<std::string> &warnings) {
  parts.name = name;
  for (const SkinFolderImage &file : kSkinFolderImages) {
    auto found = folder.files.find(file.file);
    AuthorPng png;
    std::string problem;
    if (found == folder.files.end()) {
      warnings.push_back(std::string(file.file) + ": not in the folder");
    } else if (!DecodeAuthorPng(found->second, png, problem)) {
      warnings.push_back(std::string(file.file) + ": " + problem);
    } else {
      Image &image = parts.images[file.id];
      image.width = png.width, image.height = png.height;
      image.bitCount = file.channels * 8;
      image.rgba = std::move(png.rgba);
    }
  }
  auto ini = folder.files.find(kSkinIniFile);
  if (ini == folder.files.end()) {
    warnings.push_back(std::string(kSkinIniFile) + ": not in the folder");
    return;
  }
  SkinIni values;
  FindingList problems;  // the checks report them
  ParseSkinIni(std::string(ini->second.begin(), ini->second.end()), values, problems);
  for (uint16_t id : Rectangles())
    for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
      const SkinFolderValue &value = kSkinFolderValues[i];
      const SkinIni::Entry &entry = values.entries[i];
      if (value.id != id || value.kind != SkinValueKind::kRect) continue;
      if (entry.line <= 0) {
        warnings.push_back(std::string(kSkinIniFile) + ": no usable '" + value.name + "'");
        continue;
      }
      parts.rects.push_back({id, RECT{entry.numbers[0], entry.numbers[1], entry.numbers[2], entry.numbers[3]}});
      parts.labels[id] = value.name;
    }
}

bool ComposeFolder(const std::string &name, const FolderFiles &folder, const PreviewOptions &options,
                   SkinParts &parts, Preview &preview, std::string &error) {
  SkinPartsFromFolder(name, folder, parts, preview.warnings);
  return ComposePreview(parts, options, preview, error);
}

bool ComposePreview(const Library &library, const PreviewOptions &options, Preview &preview,
                    std::string &error) {
  SkinParts parts;
  SkinPartsFromLibrary(library, parts, preview.warnings);
  return ComposePreview(parts, options, preview, error);
}

bool ComposePreview(const SkinParts &parts, const PreviewOptions &options, Preview &preview, std::string &error) {
  auto noteFound = parts.images.find(kNote);
  if (noteFound == parts.images.end()) {
    error = parts.name + ": the " + FindSkinImage(kNote)->label + " " + std::to_string(kNote) + " does not decode";
    return false;
  }
  const Image &note = noteFound->second;
  const std::vector<std::pair<uint16_t, RECT>> &rects = parts.rects;
  // Every corner counts, whichever way round a record gives them: an
  // inverted rectangle at the integer limits must widen the span too, or
  // the sums below would overflow. Once the span is bounded, every
  // coordinate lies within kLimit of 0, and so does every sum of two.
  int64_t minX = 0, minY = 0, maxX = note.width, maxY = note.height;
  for (const auto &entry : rects) {
    const RECT &r = entry.second;
    minX = std::min<int64_t>({minX, r.left, r.right});
    minY = std::min<int64_t>({minY, r.top, r.bottom});
    maxX = std::max<int64_t>({maxX, r.left, r.right});
    maxY = std::max<int64_t>({maxY, r.top, r.bottom});
  }
  // A rectangle far off the note is a broken record; do not let it make a
  // canvas of gigabytes.
  const int kLimit = 4096;
  if (maxX - minX > kLimit || maxY - minY > kLimit) {
    error = parts.name + ": the layout rectangles span more than " + std::to_string(kLimit) + " pixels";
    return false;
  }
  const int64_t kMostScaledPixels = int64_t(1) << 26;  // 256 MB of RGBA
  int64_t scale = std::max(1, options.scale);
  if ((maxX - minX) * scale * (maxY - minY) * scale > kMostScaledPixels) {
    error = parts.name + ": the preview at scale " + std::to_string(scale) + " would be " +
            std::to_string((maxX - minX) * scale) + " x " + std::to_string((maxY - minY) * scale) +
            " pixels, more than " + std::to_string(kMostScaledPixels) + " in all; take a smaller scale";
    return false;
  }
  preview.originX = int(-minX);
  preview.originY = int(-minY);
  Canvas canvas = MakeCanvas(int(maxX - minX), int(maxY - minY), Rgba{0, 0, 0, 0});
  auto find = [&](uint16_t id, RECT &r) {
    for (const auto &entry : rects)
      if (entry.first == id) {
        r = entry.second;
        return true;
      }
    return false;
  };
  auto image = [&](uint16_t id) {
    auto found = parts.images.find(id);
    return found == parts.images.end() ? nullptr : &found->second;
  };
  int ox = preview.originX, oy = preview.originY;
  DrawImage(canvas, note, 0, 0, note.width, note.height, ox, oy);

  // Icon k into cell k: square icons at the cell's left, centred in its
  // height; the icon pitch equals the cell pitch.
  if (const Image *icons = image(kIcons)) {
    int side = icons->height;
    for (int k = 0; k < 7; ++k) {
      RECT cell;
      if (!find(kCells[k], cell)) continue;
      int top = cell.top + (int(cell.bottom - cell.top) - side) / 2;
      DrawImage(canvas, *icons, k * side, 0, side, side, cell.left + ox, top + oy);
    }
  }
  RECT area;
  const Image *glyphs = image(kGlyphs), *buttons = image(kButtons);
  if (glyphs && find(kGlyphArea, area))
    DrawImage(canvas, *glyphs, 0, 0, glyphs->width, glyphs->height, area.left + ox, area.top + oy);
  if (buttons && find(kButtonArea, area)) {
    int left = area.left + (int(area.right - area.left) - buttons->width) / 2;
    int top = area.top + (int(area.bottom - area.top) - buttons->height) / 2;
    DrawImage(canvas, *buttons, 0, 0, buttons->width, buttons->height, left + ox, top + oy);
  }

  preview.canvas = Scaled(canvas, options.scale);
  if (options.overlay) Overlay(preview.canvas, preview, parts, options.scale);
  return true;
}
