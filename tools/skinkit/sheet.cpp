// skintool sheet: the emoticon bitmaps exactly as stored, in a grid.
#include "tools/skinkit/sheet.h"

#include <algorithm>

#include "tools/skinkit/emoticon_folder.h"

namespace {

const int kPicture = 18;
const int kMargin = 3;
const int kLabelGap = 2;
// A cell is 18 + 2 * 3 = 24 pixels wide and 3 + 18 + 2 + 5 + 3 = 31 high.
const int kCellWidth = kPicture + 2 * kMargin;
const int kCellHeight = kMargin + kPicture + kLabelGap + 5 + kMargin;  // 5: the digit height
const Rgba kLabel = {40, 40, 40, 255};
const Rgba kBroken = {220, 0, 0, 255};

}  // namespace

// The remainder gives the column and the quotient the row: index 12 is column 1, row 1, so its
// picture starts at x = 24 + 3 = 27, y = 31 + 3 = 34.
void SheetPictureOrigin(int index, int &x, int &y) {
  x = (index % kSheetColumns) * kCellWidth + kMargin;
  y = (index / kSheetColumns) * kCellHeight + kMargin;
}

bool EmoticonBitmaps(const Library &library, std::vector<const PeResource *> &bitmaps, std::string &error,
                     uint64_t *steps) {
  // One sort rather than a search per id: a library of thousands costs
  // n log n, not n squared.
  uint64_t work = library.pe.resources.size();
  bitmaps.clear();
  for (const PeResource &r : library.pe.resources)
    if (r.type == kTypeBitmap && r.name.isId) bitmaps.push_back(&r);
  auto byId = [&work](const PeResource *a, const PeResource *b) { return ++work, a->name.id < b->name.id; };
  // The sort has to be stable: equal ids stay in directory order, so that std::unique below, which
  // drops only adjacent repeats, keeps the first of each.
  std::stable_sort(bitmaps.begin(), bitmaps.end(), byId);
  if (steps) *steps = work;
  auto sameId = [](const PeResource *a, const PeResource *b) { return a->name.id == b->name.id; };
  bitmaps.erase(std::unique(bitmaps.begin(), bitmaps.end(), sameId), bitmaps.end());
  if (bitmaps.empty()) {
    error = library.path + ": no bitmaps to show";
    return false;
  }
  const size_t kMostPictures = kLastEmoticon - kFirstEmoticon + 1;
  // Repeated ids are gone by now, so only distinct ones count against the limit.
  if (bitmaps.size() > kMostPictures) {
    error = library.path + ": holds " + std::to_string(bitmaps.size()) + " bitmaps, more than the " +
            std::to_string(kMostPictures) + " of an emoticon library (" + std::to_string(kFirstEmoticon) + " to " +
            std::to_string(kLastEmoticon) + ")";
    bitmaps.clear();
    return false;
  }
  return true;
}

bool ComposeSheet(const Library &library, int scale, Sheet &sheet, std::string &error) {
  std::vector<const PeResource *> bitmaps;
  if (!EmoticonBitmaps(library, bitmaps, error)) return false;
  // Ids are listed before any decoding, so a bitmap that fails to decode keeps its place here and
  // its cell on the sheet.
  for (const PeResource *b : bitmaps) sheet.ids.push_back(b->name.id);
  int count = int(bitmaps.size());
  // Rounded up: 12 bitmaps take (12 + 10) / 11 = 2 rows.
  int rows = (count + kSheetColumns - 1) / kSheetColumns;
  int columns = std::min(count, kSheetColumns);
  Canvas canvas = MakeCanvas(columns * kCellWidth, rows * kCellHeight, kSheetBackground);
  for (int i = 0; i < count; ++i) {
    int x, y;
    SheetPictureOrigin(i, x, y);
    const PeResource &resource = *bitmaps[size_t(i)];
    uint16_t id = resource.name.id;
    std::string label = std::to_string(id);
    DrawText(canvas, x + (kPicture - TextWidth(label, 1)) / 2, y + kPicture + kLabelGap, label, 1, kLabel);
    const uint8_t *data = ResourceData(library, resource);
    Image image;
    // Preset because a null `data` skips the decoder and leaves `why` as it is.
    std::string why = "data lies outside the file";
    if (!data || !ImageFromDibResource(data, resource.size, image, why)) {
      sheet.warnings.push_back("bitmap " + label + ": " + why);
      OutlineRect(canvas, x, y, x + kPicture, y + kPicture, kBroken);
      continue;
    }
    DrawImage(canvas, image, 0, 0, kPicture, kPicture, x, y);
  }
  // Scaling comes last, so that everything above draws in the scale 1 coordinates of
  // SheetPictureOrigin.
  sheet.canvas = Scaled(canvas, scale);
  return true;
}
