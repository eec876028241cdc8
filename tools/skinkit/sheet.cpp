// skintool sheet: the emoticon bitmaps exactly as stored, in a grid.
#include "tools/skinkit/sheet.h"

#include <algorithm>
#include <utility>

#include "tools/skinkit/emoticon_folder.h"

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
  // The first bitmap of each id in directory order, as FindResourceData
  // would give it, found in one sort rather than a search per id.
  std::vector<std::pair<uint16_t, const PeResource *>> bitmaps;
  for (const PeResource &r : library.pe.resources)
    if (r.type == kTypeBitmap && r.name.isId) bitmaps.push_back({r.name.id, &r});
  std::stable_sort(bitmaps.begin(), bitmaps.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  bitmaps.erase(std::unique(bitmaps.begin(), bitmaps.end(),
                            [](const auto &a, const auto &b) { return a.first == b.first; }),
                bitmaps.end());
  if (bitmaps.empty()) {
    error = library.path + ": no bitmaps to show";
    return false;
  }
  const size_t kMostPictures = kLastEmoticon - kFirstEmoticon + 1;
  if (bitmaps.size() > kMostPictures) {
    error = library.path + ": holds " + std::to_string(bitmaps.size()) + " bitmaps; an emoticon library has " +
            std::to_string(kMostPictures) + " (" + std::to_string(kFirstEmoticon) + " to " +
            std::to_string(kLastEmoticon) + "), so this is none (skintool check says what it holds)";
    return false;
  }
  for (const auto &b : bitmaps) sheet.ids.push_back(b.first);
  int count = int(bitmaps.size());
  int rows = (count + kSheetColumns - 1) / kSheetColumns;
  int columns = std::min(count, kSheetColumns);
  Canvas canvas = MakeCanvas(columns * kCellWidth, rows * kCellHeight, kSheetBackground);
  for (int i = 0; i < count; ++i) {
    int x, y;
    SheetPictureOrigin(i, x, y);
    uint16_t id = bitmaps[size_t(i)].first;
    const PeResource &resource = *bitmaps[size_t(i)].second;
    std::string label = std::to_string(id);
    DrawText(canvas, x + (kPicture - TextWidth(label, 1)) / 2, y + kPicture + kLabelGap, label, 1, kLabel);
    const uint8_t *data = ResourceData(library, resource);
    Image image;
    std::string why = "data lies outside the file";
    if (!data || !ImageFromDibResource(data, resource.size, image, why)) {
      sheet.warnings.push_back("bitmap " + label + ": " + why);
      OutlineRect(canvas, x, y, x + kPicture, y + kPicture, kBroken);
      continue;
    }
    DrawImage(canvas, image, 0, 0, kPicture, kPicture, x, y);
  }
  sheet.canvas = Scaled(canvas, scale);
  return true;
}
