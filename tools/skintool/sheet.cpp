// skintool sheet: the emoticon bitmaps exactly as stored, in a grid.
#include "tools/skintool/sheet.h"

#include <algorithm>
#include <cstdio>

#include "tools/skintool/commands.h"
#include "tools/skintool/png_out.h"

namespace {

const int kPicture = 18;
const int kMargin = 3;
const int kLabelGap = 2;
// 18 + 2 * 3 = 24 pixels.
const int kCellWidth = kPicture + 2 * kMargin;
// 3 + 18 + 2 + 5 + 3 = 31 pixels, from the top margin down through picture, gap and label.
const int kCellHeight = kMargin + kPicture + kLabelGap + 5 + kMargin;  // 5: the digit height
const Rgba kLabel = {40, 40, 40, 255};
const Rgba kBroken = {220, 0, 0, 255};

}  // namespace

// Gives the picture's top left corner inside its cell, before scaling: index 0 lies at (3, 3), and
// the first picture of the second row at (3, 34).
void SheetPictureOrigin(int index, int &x, int &y) {
  x = (index % kSheetColumns) * kCellWidth + kMargin;
  y = (index / kSheetColumns) * kCellHeight + kMargin;
}

bool ComposeSheet(const Library &library, int scale, Sheet &sheet, std::string &error) {
  // Bitmaps with a text name are passed over, as the label is the number. The ids are appended, so
  // `sheet` must come in empty.
  for (const PeResource &r : library.pe.resources)
    if (r.type == kTypeBitmap && r.name.isId) sheet.ids.push_back(r.name.id);
  std::sort(sheet.ids.begin(), sheet.ids.end());
  // std::unique drops only neighbouring repeats, hence the sort before it. An id listed twice gets
  // one cell.
  sheet.ids.erase(std::unique(sheet.ids.begin(), sheet.ids.end()), sheet.ids.end());
  if (sheet.ids.empty()) {
    error = library.path + ": no bitmaps to show";
    return false;
  }
  int count = int(sheet.ids.size());
  // Rounds up, so a single picture past a full row opens another row.
  int rows = (count + kSheetColumns - 1) / kSheetColumns;
  // With fewer pictures than columns the sheet is only as wide as they need.
  int columns = std::min(count, kSheetColumns);
  Canvas canvas = MakeCanvas(columns * kCellWidth, rows * kCellHeight, kSheetBackground);
  for (int i = 0; i < count; ++i) {
    int x, y;
    SheetPictureOrigin(i, x, y);
    uint16_t id = sheet.ids[i];
    std::string label = std::to_string(id);
    // Centred under the picture: a label 10 pixels wide starts (18 - 10) / 2 = 4 pixels in.
    DrawText(canvas, x + (kPicture - TextWidth(label, 1)) / 2, y + kPicture + kLabelGap, label, 1, kLabel);
    const uint8_t *data;
    size_t size;
    Image image;
    // This text stands when the resource data is not found; the decoder gets `why` to give its own
    // reason.
    std::string why = "data lies outside the file";
    if (!FindResourceData(library, kTypeBitmap, id, data, size) ||
        !ImageFromDibResource(data, size, image, why)) {
      // A broken bitmap keeps its cell and label and gets a red outline, so the others stay in
      // place and the sheet still succeeds.
      sheet.warnings.push_back("bitmap " + label + ": " + why);
      OutlineRect(canvas, x, y, x + kPicture, y + kPicture, kBroken);
      continue;
    }
    DrawImage(canvas, image, 0, 0, kPicture, kPicture, x, y);
  }
  // Enlarged last, so all the layout above is in unscaled pixels.
  sheet.canvas = Scaled(canvas, scale);
  return true;
}

int RunSheet(int argc, char **argv) {
  RenderArguments arguments;
  if (!ParseRenderArguments(argc, argv, false, arguments)) return PrintUsage("sheet");
  const std::string &input = arguments.input, &output = arguments.output;
  const int scale = arguments.scale;

  Library library;
  std::string error;
  if (!OpenLibraryFile(input, library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  if (DetectKind(library) != LibraryKind::kEmoticons) {
    fprintf(stderr, "skintool: %s is not an emoticon library (%s); sheet needs one\n", input.c_str(),
            DetectKind(library) == LibraryKind::kSkin ? "it is a skin; try preview" : "it holds no bitmaps");
    return 1;
  }
  Sheet sheet;
  bool composed = ComposeSheet(library, scale, sheet, error);
  // Warnings do not change the exit status: a sheet with broken bitmaps still returns 0.
  for (const std::string &w : sheet.warnings) fprintf(stderr, "skintool: warning: %s\n", w.c_str());
  if (!composed) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  if (!WritePng(output, sheet.canvas)) {
    fprintf(stderr, "skintool: cannot write %s\n", output.c_str());
    return 1;
  }
  // The count is of distinct ids, including those drawn only as an outline.
  printf("%s: %d x %d, %zu pictures\n", output.c_str(), sheet.canvas.width, sheet.canvas.height,
         sheet.ids.size());
  return 0;
}
