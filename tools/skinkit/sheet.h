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

// The bitmaps of an emoticon library by ascending id, the first of each id
// in directory order, as FindResourceData gives it. False with `error` set
// when there is none, or more than an emoticon library holds (121): such a
// library is no emoticon library, and is not drawn or listed at all.
// `steps`, when given, gets the listing's own count of its work (resources
// read and ids compared), so that tests can show it grows as n log n.
bool EmoticonBitmaps(const Library &library, std::vector<const PeResource *> &bitmaps, std::string &error,
                     uint64_t *steps = nullptr);

// Top-left pixel of picture `index` on a sheet of scale 1.
void SheetPictureOrigin(int index, int &x, int &y);

// Every RT_BITMAP of the library, by ascending id. False with `error` set
// when there is none.
bool ComposeSheet(const Library &library, int scale, Sheet &sheet, std::string &error);

#endif  // TOOLS_SKINKIT_SHEET_H
