// All pictures of an emoticon library on one sheet, each over its id.
#ifndef TOOLS_SKINKIT_SHEET_H
#define TOOLS_SKINKIT_SHEET_H

#include <string>
#include <vector>

#include "tools/skinkit/compose.h"
#include "tools/skinkit/library.h"

// The key colour is shown as this opaque neutral grey, so the sheet reads
// the same in any viewer.
constexpr Rgba kSheetBackground = {200, 200, 200, 255};
constexpr int kSheetColumns = 11;

struct Sheet {
  Canvas canvas;
  std::vector<uint16_t> ids;  // in sheet order, row by row
  std::vector<std::string> warnings;
};

// Top-left pixel of picture `index` on a sheet of scale 1.
void SheetPictureOrigin(int index, int &x, int &y);

// Every RT_BITMAP of the library, by ascending id. False with `error` set
// when there is none.
bool ComposeSheet(const Library &library, int scale, Sheet &sheet, std::string &error);

#endif  // TOOLS_SKINKIT_SHEET_H
