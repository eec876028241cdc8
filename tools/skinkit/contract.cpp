#include "tools/skinkit/contract.h"

#include "tools/skinkit/library.h"

const SkinFolderImage kSkinFolderImages[kSkinImageCount] = {
    {kNoteImageId, "note.png",
     "the note paper, 200 x 200, RGB; its four corners, and row 0 outside the pin area, key colour", 3, 200, 200,
     24, 2, "note image"},
    {kIconImageId, "icons.png", "seven 16 x 16 icons side by side, 112 x 16, RGBA", 4, 112, 16, 32, 6,
     "icon strip"},
    {kGlyphImageId, "glyphs.png", "two glyphs in 13 x 12 cells, 26 x 12, RGB; column 0 of each cell key colour", 3,
     26, 12, 24, 2, "glyph pair"},
    {kButtonImageId, "buttons.png",
     "twelve 12 x 12 buttons, 144 x 12, RGBA; the four corners of each button key colour, no other pixel", 4, 144,
     12, 32, 6, "button strip"},
};

const SkinFolderValue kSkinFolderValues[kSkinFolderValueCount] = {
    {"text area", &kTypeDim, kTextAreaId, SkinValueKind::kRect,
     "the text area: wholly on the paper (no key colour inside), its top at or below the bottom of the cells", 16, 0, 0},
    {"pin", &kTypeDim, kPinAreaId, SkinValueKind::kRect,
     "round the drawing pin: its top 0 or less (it may start above the image); the pin reaches row 0 of "
     "note.png inside it, and every pixel of row 0 that is not key colour lies inside it",
     16, 0, 0},
    {"cell 1", &kTypeDim, 25012, SkinValueKind::kRect,
     "the row of seven cells, each wholly on the paper: all the same size and level, at least 16 high (an "
     "icon's height), each 16 (an icon's width) right of the one before, the row ending left of the pin "
     "area",
     16, 0, 0},
    {"cell 2", &kTypeDim, 25013, SkinValueKind::kRect, "as cell 1, 16 further right", 16, 0, 0},
    {"cell 3", &kTypeDim, 25014, SkinValueKind::kRect, "as cell 1, 32 further right", 16, 0, 0},
    {"cell 4", &kTypeDim, 25015, SkinValueKind::kRect, "as cell 1, 48 further right", 16, 0, 0},
    {"cell 5", &kTypeDim, 25023, SkinValueKind::kRect, "as cell 1, 64 further right", 16, 0, 0},
    {"cell 6", &kTypeDim, 25024, SkinValueKind::kRect, "as cell 1, 80 further right", 16, 0, 0},
    {"cell 7", &kTypeDim, 25025, SkinValueKind::kRect, "as cell 1, 96 further right", 16, 0, 0},
    {"button strip", &kTypeDim, kButtonAreaId, SkinValueKind::kRect,
     "exactly 146 x 14, buttons.png with a pixel round it; along the bottom edge (its bottom 180 or more) "
     "and partly over the torn edge (both key colour and paper inside)",
     16, kButtonStripWidth, kButtonStripHeight},
    {"glyph area", &kTypeDim, kGlyphAreaId, SkinValueKind::kRect,
     "exactly 26 x 12, the size of glyphs.png; wholly on the paper, its left at or right of the pin area's right",
     16, kGlyphAreaWidth, kGlyphAreaHeight},
    {"icon count", &kTypeDim, kCellCountId, SkinValueKind::kCount,
     "fixed by the host: 7, the number of icons and of cells; not a rectangle", 16, 0, 0},
    {"credit", &kTypeInfo, kCreditId, SkinValueKind::kText,
     "the credit line, at most 127 characters (one past U+FFFF counts as two). Put it in double quotes "
     "when it begins or ends with a space, holds a control character or begins with a quote; within the "
     "quotes \\\" is a quote, \\\\ a backslash, \\n, \\r and \\t a line feed, carriage return and tab, and "
     "\\uXXXX the character of that hexadecimal code",
     256, 0, 0},
    {"key colour", &kTypeMask, kKeyColourId, SkinValueKind::kColour,
     "fixed by the host: 255, 0, 255 (red, green, blue), what shows through", 4, 0, 0},
    {"vertical toolbar", &kTypeVertTbr, kVerticalToolbarId, SkinValueKind::kInteger,
     "0: the toolbar lies horizontal; the host gives other values their meaning", 4, 0, 0},
};

const uint16_t kCellIds[kCellTotal] = {25012, 25013, 25014, 25015, 25023, 25024, 25025};

const ContractExport kSkinExports[3] = {{1, "GetMarksCount"}, {2, "GetPNGSkin"}, {3, "GetRectangle"}};

const EmoticonHeader kEmoticonHeaders[3] = {
    {8033, 1008, 0, true},
    {8044, 0, 3780, false},
    {kLastEmoticon, 1008, 3780, true},
};

const SkinFolderValue *FindSkinValue(const ResourceKey &type, uint16_t id) {
  for (const SkinFolderValue &value : kSkinFolderValues)
    if (value.id == id && *value.type == type) return &value;
  return nullptr;
}

const SkinFolderImage *FindSkinImage(uint16_t id) {
  for (const SkinFolderImage &image : kSkinFolderImages)
    if (image.id == id) return &image;
  return nullptr;
}

const EmoticonHeader &EmoticonHeaderOf(uint16_t id) {
  for (const EmoticonHeader &header : kEmoticonHeaders)
    if (id <= header.lastId) return header;
  return kEmoticonHeaders[2];
}

bool EmoticonCornerMayBeCovered(uint16_t id, int x, int y) {
  bool right = x == kEmoticonSide - 1, bottom = y == kEmoticonSide - 1;
  if (id == 8042) return right;  // its smoke
  if (id == 8090 || id == 8112) return bottom;  // the hair, the sign
  return false;
}

const RuleText kRules[size_t(Rule::kCount)] = {
    {Rule::kNone, "", ""},
    {Rule::kLibraryKind, "library-kind",
     "a skin library holds the note image and the skin's records; an emoticon library holds bitmaps 8001 to 8121"},
    {Rule::kLoads, "loads", "the library loads as the host loads it: a 32-bit (PE32) Windows DLL"},
    {Rule::kResourceSet, "resource-set",
     "exactly the resources of the contract, each once: four images, twelve layout records, the icon count and "
     "three settings for a skin; bitmaps 8001 to 8121 for emoticons"},
    {Rule::kResourceMissing, "resource-missing", "every resource of the contract is there"},
    {Rule::kRecordSize, "record-size",
     "each record has its size: 16 bytes a rectangle and the icon count, 4 the key colour and the toolbar, 256 "
     "the credit"},
    {Rule::kLanguage, "language", "a skin's resources are language neutral (0); emoticons are US English (1033)"},
    {Rule::kCodePage, "code-page", "every resource of a skin library is in code page 1252"},
    {Rule::kExports, "exports",
     "a skin library exports GetMarksCount @1, GetPNGSkin @2 and GetRectangle @3, nothing else; an emoticon "
     "library exports nothing"},
    {Rule::kImports, "imports",
     "a library imports only what the skin code calls from KERNEL32, USER32 and GDI32, each function by name"},
    {Rule::kChecksum, "checksum", "the PE checksum is what the image sums to"},
    {Rule::kKeyColourRecord, "key-colour-record", "the key colour is 255, 0, 255: the host keys out magenta only"},
    {Rule::kCredit, "credit",
     "the credit is at most 127 UTF-16 units of whole characters (one past U+FFFF counts as two), zero-terminated"},
    {Rule::kRecordAsStored, "record-as-stored", "GetRectangle gives each record as it is stored"},
    {Rule::kMarksCount, "marks-count", "GetMarksCount gives 0 for every id: a skin holds no DORV_MARKS_COUNT record"},
    {Rule::kPngFile, "png-file",
     "each image is a whole PNG file: its chunks with true CRCs, not interlaced, nothing after IEND"},
    {Rule::kImageForm, "image-form", "each image has its size and form: RGB or RGB+alpha at 8 bits"},
    {Rule::kImageBitmap, "image-bitmap", "GetPNGSkin gives each image as a bitmap of its size"},
    {Rule::kKeyColourPlaces, "key-colour-places",
     "the key colour lies exactly where the host needs it: the note's corners, column 0 of each glyph cell, each "
     "button's four corners and no other pixel of a button, an emoticon's corners"},
    {Rule::kNearKeyColour, "near-key-colour",
     "every colour but the key colour is at least 64 off 255, 0, 255 in some channel"},
    {Rule::kOpaque, "opaque", "every pixel is opaque (alpha 255): the key colour alone shows through"},
    {Rule::kRectNotEmpty, "rect-not-empty", "a rectangle's right lies beyond its left and its bottom below its top"},
    {Rule::kInsideNote, "inside-note", "a rectangle lies within the note image, 0, 0, 200, 200"},
    {Rule::kOnPaper, "on-paper", "a rectangle lies wholly on the paper: no key colour inside"},
    {Rule::kIconCount, "icon-count", "the icon count is 7, 0, 0, 0: the number of icons and of cells"},
    {Rule::kCellRow, "cell-row", "the seven cells are one row: the same size and level, each 16 right of the one before"},
    {Rule::kCellHeight, "cell-height", "the cells are at least 16 high, an icon's height"},
    {Rule::kCellsLeftOfPin, "cells-left-of-pin", "the row of cells ends at or left of the pin area's left"},
    {Rule::kTextBelowCells, "text-below-cells", "the text area's top lies at or below the bottom of the cells"},
    {Rule::kPinReachesRow0, "pin-reaches-row-0", "the pin area's top is 0 or less and its bottom 1 or more"},
    {Rule::kPinCoversRow0, "pin-covers-row-0",
     "every pixel of the note's row 0 that is not key colour lies inside the pin area, and some does"},
    {Rule::kButtonStripSize, "button-strip-size", "the button strip is exactly 146 x 14: buttons.png and a pixel round it"},
    {Rule::kButtonStripBottom, "button-strip-bottom", "the button strip's bottom is 180 or more: along the bottom edge"},
    {Rule::kButtonStripTornEdge, "button-strip-torn-edge",
     "the button strip lies partly over the torn edge: both key colour and paper inside"},
    {Rule::kGlyphAreaSize, "glyph-area-size", "the glyph area is exactly 26 x 12, the size of glyphs.png"},
    {Rule::kGlyphAreaRightOfPin, "glyph-area-right-of-pin", "the glyph area's left is at or right of the pin area's right"},
    {Rule::kEmoticonSet, "emoticon-set", "an emoticon library holds bitmaps 8001 to 8121, each once, and nothing else"},
    {Rule::kEmoticonSize, "emoticon-size", "each emoticon is 18 x 18 at 24 bits in 1,048 bytes"},
    {Rule::kEmoticonHeader, "emoticon-header", "each emoticon keeps the header of its id range"},
    {Rule::kEmoticonCorners, "emoticon-corners",
     "an emoticon's four corners are key colour (8042 may cover its right ones, 8090 and 8112 their lower ones)"},
    {Rule::kEmoticonPadding, "emoticon-padding", "an emoticon's rows are padded with zeros where its range says so"},
    {Rule::kEmoticonUnique, "emoticon-unique", "no two emoticons are the same picture"},
    {Rule::kIniEncoding, "ini-encoding", "skin.ini is saved as UTF-8 or plain ASCII"},
    {Rule::kIniLine, "ini-line", "each line of skin.ini is a comment or 'name = value' with a known name, once"},
    {Rule::kIniValue, "ini-value", "each value of skin.ini is written as its comment says"},
    {Rule::kIniMissing, "ini-missing", "skin.ini gives every value"},
    {Rule::kFileRead, "file-read",
     "every file of the folder is there and readable, within its size: skin.ini 1 MB, each image 16 MB"},
    {Rule::kAuthorPng, "author-png",
     "each PNG file is whole, with true CRCs, one IHDR first, a PLTE only where its colour type takes one, no tRNS, "
     "every pixel opaque, at its image's size"},
    {Rule::kTemplate, "template", "the template is a library of the same kind, built with this skintool"},
    {Rule::kMemory, "memory", "the work fits in the memory the studio has"},
    {Rule::kUnpack, "unpack",
     "unpack writes a library's every resource of the contract into a new or empty folder, as pack reads it"},
};

const RuleText &RuleOf(Rule rule) {
  size_t index = size_t(rule);
  return index < size_t(Rule::kCount) ? kRules[index] : kRules[0];
}
