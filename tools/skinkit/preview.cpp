// skintool preview: the paper with its key colour keyed out, the icons in
// the row of cells, the glyph pair and the button strip in their areas, as
// the library's GetPNGSkin and GetRectangle give them.
#include "tools/skinkit/preview.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const uint16_t kNote = 25000, kIcons = 25001, kGlyphs = 25002, kButtons = 25017;
const uint16_t kCells[] = {25012, 25013, 25014, 25015, 25023, 25024, 25025};
const uint16_t kGlyphArea = 25019, kButtonArea = 25018;
// Every record that is a rectangle on the note; 25022 holds a count.
const uint16_t kRectangles[] = {25010, 25011, 25012, 25013, 25014, 25015, 25023,
                                25024, 25025, 25018, 25019};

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

void Overlay(Canvas &canvas, const Preview &preview, const std::vector<std::pair<uint16_t, RECT>> &rects,
             int scale) {
  int pixel = std::max(1, scale / 2);
  size_t colour = 0;
  for (const auto &entry : rects) {
    const RECT &r = entry.second;
    Rgba c = kOutlineColours[colour++ % (sizeof kOutlineColours / sizeof kOutlineColours[0])];
    int left = (r.left + preview.originX) * scale, top = (r.top + preview.originY) * scale;
    int right = (r.right + preview.originX) * scale, bottom = (r.bottom + preview.originY) * scale;
    OutlineRect(canvas, left, top, right, bottom, c);
    // The label on a box of the outline's colour at the top-left corner,
    // inside the rectangle so neighbours do not cover each other's.
    std::string label = std::to_string(entry.first);
    int x = left + 1, y = top + 1;
    FillRect(canvas, x, y, x + TextWidth(label, pixel) + 2, y + TextHeight(pixel) + 2, c);
    DrawText(canvas, x + 1, y + 1, label, pixel, Rgba{255, 255, 255, 255});
  }
}

}  // namespace

bool ComposePreview(const Library &library, const PreviewOptions &options, Preview &preview,
                    std::string &error) {
  Image note;
  if (!SkinImage(library, kNote, note, preview.warnings)) {
    error = library.path + ": the note image 25000 does not decode";
    return false;
  }
  std::vector<std::pair<uint16_t, RECT>> rects;
  int64_t minX = 0, minY = 0, maxX = note.width, maxY = note.height;
  for (uint16_t id : kRectangles) {
    RECT r;
    if (!LibraryGetRectangle(library, id, r)) {
      preview.warnings.push_back("no rectangle " + std::to_string(id));
      continue;
    }
    rects.push_back({id, r});
    minX = std::min<int64_t>(minX, r.left);
    minY = std::min<int64_t>(minY, r.top);
    maxX = std::max<int64_t>(maxX, r.right);
    maxY = std::max<int64_t>(maxY, r.bottom);
  }
  // A rectangle far off the note is a broken record; do not let it make a
  // canvas of gigabytes.
  const int kLimit = 4096;
  if (maxX - minX > kLimit || maxY - minY > kLimit) {
    error = library.path + ": the layout rectangles span more than 4096 pixels";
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
  int ox = preview.originX, oy = preview.originY;
  DrawImage(canvas, note, 0, 0, note.width, note.height, ox, oy);

  // Icon k into cell k: square icons at the cell's left, centred in its
  // height; the icon pitch equals the cell pitch.
  Image icons;
  if (SkinImage(library, kIcons, icons, preview.warnings)) {
    int side = icons.height;
    for (int k = 0; k < 7; ++k) {
      RECT cell;
      if (!find(kCells[k], cell)) continue;
      int top = cell.top + (int(cell.bottom - cell.top) - side) / 2;
      DrawImage(canvas, icons, k * side, 0, side, side, cell.left + ox, top + oy);
    }
  }
  Image glyphs, buttons;
  RECT area;
  if (SkinImage(library, kGlyphs, glyphs, preview.warnings) && find(kGlyphArea, area))
    DrawImage(canvas, glyphs, 0, 0, glyphs.width, glyphs.height, area.left + ox, area.top + oy);
  if (SkinImage(library, kButtons, buttons, preview.warnings) && find(kButtonArea, area)) {
    int left = area.left + (int(area.right - area.left) - buttons.width) / 2;
    int top = area.top + (int(area.bottom - area.top) - buttons.height) / 2;
    DrawImage(canvas, buttons, 0, 0, buttons.width, buttons.height, left + ox, top + oy);
  }

  preview.canvas = Scaled(canvas, options.scale);
  if (options.overlay) Overlay(preview.canvas, preview, rects, options.scale);
  return true;
}
