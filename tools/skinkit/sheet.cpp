// skintool sheet: the emoticon bitmaps exactly as stored, in a grid.
#include "tools/skinkit/sheet.h"

#include <algorithm>

namespace {

const int kPicture = 18;
const int kMargin = 3;
const int kLabelGap = 2;
const int kCellWidth = kPicture + 2 * kMargin;
const int kCellHeight = kMargin + kPicture + kLabelGap + 5 + kMargin;  // 5: the digit height
const Rgba kLabel = {40, 40, 40, 255};
const Rgba kBroken = {220, 0, 0, 255};

}  // namespace

void SheetPictureOrigin(int index, int &x, int &y) {
  x = (index % kSheetColumns) * kCellWidth + kMargin;
  y = (index / kSheetColumns) * kCellHeight + kMargin;
}

bool ComposeSheet(const Library &library, int scale, Sheet &sheet, std::string &error) {
  for (const PeResource &r : library.pe.resources)
    if (r.type == kTypeBitmap && r.name.isId) sheet.ids.push_back(r.name.id);
  std::sort(sheet.ids.begin(), sheet.ids.end());
  sheet.ids.erase(std::unique(sheet.ids.begin(), sheet.ids.end()), sheet.ids.end());
  if (sheet.ids.empty()) {
    error = library.path + ": no bitmaps to show";
    return false;
  }
  int count = int(sheet.ids.size());
  int rows = (count + kSheetColumns - 1) / kSheetColumns;
  int columns = std::min(count, kSheetColumns);
  Canvas canvas = MakeCanvas(columns * kCellWidth, rows * kCellHeight, kSheetBackground);
  for (int i = 0; i < count; ++i) {
    int x, y;
    SheetPictureOrigin(i, x, y);
    uint16_t id = sheet.ids[i];
    std::string label = std::to_string(id);
    DrawText(canvas, x + (kPicture - TextWidth(label, 1)) / 2, y + kPicture + kLabelGap, label, 1, kLabel);
    const uint8_t *data;
    size_t size;
    Image image;
    std::string why = "data lies outside the file";
    if (!FindResourceData(library, kTypeBitmap, id, data, size) ||
        !ImageFromDibResource(data, size, image, why)) {
      sheet.warnings.push_back("bitmap " + label + ": " + why);
      OutlineRect(canvas, x, y, x + kPicture, y + kPicture, kBroken);
      continue;
    }
    DrawImage(canvas, image, 0, 0, kPicture, kPicture, x, y);
  }
  sheet.canvas = Scaled(canvas, scale);
  return true;
}
