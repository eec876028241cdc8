/*
 * Holds the rules for skin and emoticon libraries and folders as constant tables, with the wording
 * of each rule, and answers look-ups in them. The texts are put together during compilation from
 * the sizes and ids they mention, and each step builds on those above it: the image table feeds
 * the file lists, these feed the rule texts in kRules, and Says joins rule texts into descriptions
 * for kSkinFolderValues. The functions at the end only read the finished tables; the pointers and
 * references they return stay valid as long as the program runs.
 */
#include "tools/skinkit/contract.h"

#include "tools/skinkit/library.h"

namespace {
// Every text below is made at compile time from the constants it states,
// so that a size changes in one place and the tables stay constant data,
// read safely by any other file's start-up code.
const size_t kTextRoom = 640;
// A growing string usable in constant expressions. The array starts as all zeros and n counts the
// characters written, so s stays zero-terminated without a zero being written after each append.
struct Text {
  char s[kTextRoom] = {};
  size_t n = 0;
  // Past kTextRoom the write is out of bounds and the build fails.
  constexpr Text &operator+=(const char *t) {
    while (*t) s[n++] = *t++;
    return *this;
  }
  constexpr Text &operator+=(const Text &t) { return *this += t.s; }
};
// Starts a chain of +: two literals cannot be added to each other, but a Text and a literal can.
constexpr Text T(const char *t) {
  Text text;
  text += t;
  return text;
}
constexpr Text operator+(Text a, const char *b) { return a += b; }
constexpr Text operator+(Text a, const Text &b) { return a += b; }
// Writes a signed value in decimal. The digits are found from the last to the first and then read
// back from the end: 120 is stored as 0, 2, 1. An int64_t has at most 19 digits, so 24 places are
// enough.
constexpr Text N(int64_t value) {
  char digits[24] = {};
  int count = 0;
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose positive counterpart
  // does not fit in the signed type.
  uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  // The body runs before the test so that 0 gives the digit 0 and not an empty text.
  do digits[count++] = char('0' + magnitude % 10), magnitude /= 10;
  while (magnitude);
  Text text;
  if (value < 0) text += "-";
  while (count) text.s[text.n++] = digits[--count];
  return text;
}
constexpr Text Grouped(uint32_t value) {  // "1,048"
  Text digits = N(value), text;
  for (size_t i = 0; i < digits.n; ++i) {
    // A comma goes where the number of digits still to come is a multiple of three: in 1048 that
    // is at i = 1, with 4 - 1 = 3 left. The test of i keeps 123 from starting with a comma.
    if (i && (digits.n - i) % 3 == 0) text.s[text.n++] = ',';
    text.s[text.n++] = digits.s[i];
  }
  return text;
}
constexpr Text Size(int64_t width, int64_t height) { return N(width) + " x " + N(height); }
// Red is the lowest byte and blue the third, the order of a Windows COLORREF. >> binds tighter
// than &, so each term shifts first and masks after.
constexpr Text KeyColour() {
  return N(kKeyColourRef & 0xFF) + ", " + N(kKeyColourRef >> 8 & 0xFF) + ", " + N(kKeyColourRef >> 16 & 0xFF);
}
constexpr const char *kWords[] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                  "seven", "eight", "nine", "ten",   "eleven", "twelve"};
// Counts up to twelve are spelled out and larger ones fall back to digits: 7 gives "seven", 13
// gives "13". The bound is taken from the array, so it follows when a word is added to kWords.
constexpr Text Word(size_t n) { return n < sizeof kWords / sizeof *kWords ? T(kWords[n]) : N(int64_t(n)); }
// The shift drops any remainder, so only a whole multiple of 1048576 bytes is stated exactly.
constexpr Text Megabytes(size_t bytes) { return N(int64_t(bytes >> 20)) + " MB"; }
// "a, b and c", item `i` of `count`.
constexpr Text &Joined(Text &text, size_t i, size_t count, const Text &item) {
  // Nothing precedes the first item, and the last of several gets the "and": with count 3, i = 1
  // adds a comma and i = 2 adds "and". The text is changed in place, and the count must be known
  // before the first call.
  if (i) text += i + 1 == count ? " and " : ", ";
  return text += item;
}

template <size_t Length>
struct Fixed {
  char s[Length];
};
// Length has to be a constant expression, which is why CONTRACT_TEXT first makes a named constexpr
// Text and then passes its n + 1. The extra place is for the terminating zero.
template <size_t Length>
constexpr Fixed<Length> Fit(const Text &text) {
  Fixed<Length> fixed = {};
  // The last round copies the zero that follows the text. A text that filled the whole room would
  // have none, and reading past the array would stop the build.
  for (size_t i = 0; i < Length; ++i) fixed.s[i] = text.s[i];
  return fixed;
}
// A text of its own length, from one made in the room above.
#define CONTRACT_TEXT(name, ...)          \
  constexpr Text name##Made = __VA_ARGS__; \
  constexpr Fixed<name##Made.n + 1> name = Fit<name##Made.n + 1>(name##Made)

constexpr char kNoteFile[] = "note.png", kIconFile[] = "icons.png", kGlyphFile[] = "glyphs.png",
           kButtonFile[] = "buttons.png";
const int kIconStripWidth = kCellTotal * kIconSide, kButtonRowWidth = kButtonCount * kButtonSide;

CONTRACT_TEXT(kNoteWhat, T("the note paper, ") + Size(kNoteWidth, kNoteHeight) +
                             ", RGB; its four corners, and row 0 outside the pin area, key colour");
CONTRACT_TEXT(kIconWhat, Word(kCellTotal) + " " + Size(kIconSide, kIconSide) + " icons side by side, " +
                             Size(kIconStripWidth, kIconSide) + ", RGBA");
CONTRACT_TEXT(kGlyphWhat, Word(kGlyphCount) + " glyphs in " + Size(kGlyphCellWidth, kGlyphHeight) + " cells, " +
                              Size(kGlyphAreaWidth, kGlyphAreaHeight) + ", RGB; column 0 of each cell key colour");
CONTRACT_TEXT(kButtonWhat, Word(kButtonCount) + " " + Size(kButtonSide, kButtonSide) + " buttons, " +
                               Size(kButtonRowWidth, kButtonSide) +
                               ", RGBA; the four corners of each button key colour, no other pixel");
}  // namespace

// The order of the rows is the order in which SkinFiles and ImageFiles name the files. The closing
// flag is true for just those rows that list Rule::kKeyColourPlaces; the two have to be changed
// together, since no assertion here compares them.
constexpr SkinFolderImage kSkinFolderImages[kSkinImageCount] = {
    {kNoteImageId, kNoteFile, kNoteWhat.s, 3, kNoteWidth, kNoteHeight, 24, 2, "note image",
     {{Rule::kAuthorPng, Rule::kImageForm, Rule::kKeyColourPlaces, Rule::kPinCoversRow0, Rule::kNearKeyColour,
       Rule::kOpaque}},
     true},
    {kIconImageId, kIconFile, kIconWhat.s, 4, kIconStripWidth, kIconSide, 32, 6, "icon strip",
     {{Rule::kAuthorPng, Rule::kImageForm, Rule::kNearKeyColour, Rule::kOpaque}}, false},
    {kGlyphImageId, kGlyphFile, kGlyphWhat.s, 3, kGlyphAreaWidth, kGlyphAreaHeight, 24, 2, "glyph pair",
     {{Rule::kAuthorPng, Rule::kImageForm, Rule::kKeyColourPlaces, Rule::kNearKeyColour, Rule::kOpaque}}, true},
    {kButtonImageId, kButtonFile, kButtonWhat.s, 4, kButtonRowWidth, kButtonSide, 32, 6, "button strip",
     {{Rule::kAuthorPng, Rule::kImageForm, Rule::kKeyColourPlaces, Rule::kNearKeyColour, Rule::kOpaque}}, true},
};

constexpr ContractExport kSkinExports[3] = {{1, "GetMarksCount"}, {2, "GetPNGSkin"}, {3, "GetRectangle"}};
constexpr CoveredCorners kCoveredCorners[3] = {{8042, true}, {8090, false}, {8112, false}};  // smoke; hair, sign

namespace {
constexpr Text Emoticons() { return N(kFirstEmoticon) + " to " + N(kLastEmoticon); }
// The images with pixels that must be key colour (or not), or of `channels`.
constexpr Text ImageFiles(bool byChannels, int channels, bool keyColourPlaces) {
  // The matches are counted first because Joined has to know which one is last. Both loops must
  // use the same condition, or the "and" lands in the wrong place. byChannels decides which of the
  // other two parameters counts: (true, 3, false) gives note.png and glyphs.png, (false, 0, true)
  // gives note.png, glyphs.png and buttons.png.
  size_t count = 0;
  for (const SkinFolderImage &image : kSkinFolderImages)
    count += byChannels ? image.channels == channels : image.keyColourPlaces == keyColourPlaces;
  Text text;
  size_t i = 0;
  for (const SkinFolderImage &image : kSkinFolderImages)
    if (byChannels ? image.channels == channels : image.keyColourPlaces == keyColourPlaces)
      Joined(text, i++, count, T(image.file));
  return text;
}
constexpr Text ExportList() {
  Text text;
  size_t i = 0;
  for (const ContractExport &e : kSkinExports)
    Joined(text, i++, sizeof kSkinExports / sizeof *kSkinExports, T(e.name) + " @" + N(e.ordinal));
  return text;
}
// Sorts the covered ids into two lists by their flag, and counts each list first, for Joined and
// for the choice between "its" and "their". The present table gives "8042 may cover its right
// ones, 8090 and 8112 their lower ones". The wording takes both lists to have an entry.
constexpr Text CoveredText() {
  size_t right = 0, lower = 0;
  for (const CoveredCorners &c : kCoveredCorners) (c.right ? right : lower)++;
  Text rights, lowers;
  size_t r = 0, l = 0;
  for (const CoveredCorners &c : kCoveredCorners) c.right ? Joined(rights, r++, right, N(c.id)) : Joined(lowers, l++, lower, N(c.id));
  return rights + " may cover " + (right == 1 ? "its" : "their") + " right ones, " + lowers + " " +
         (lower == 1 ? "its" : "their") + " lower ones";
}
// The ini file is joined as one item more than the images, so it takes the "and" and the last
// image gets a comma.
constexpr Text SkinFiles() {
  Text text;
  for (size_t i = 0; i < kSkinImageCount; ++i) Joined(text, i, kSkinImageCount + 1, T(kSkinFolderImages[i].file));
  return Joined(text, kSkinImageCount, kSkinImageCount + 1, T(kSkinIniFile));
}
constexpr Text EmoticonFiles() { return N(kFirstEmoticon) + ".png to " + N(kLastEmoticon) + ".png"; }
constexpr Text Ini() { return T(kSkinIniFile); }

// Whole-number division: a limit that is not a multiple of 1000 milliseconds would be stated too
// low, 2500 as 2.
CONTRACT_TEXT(kCodeReturnsText, T("loading the library (its DllMain) returns within ") +
                                   N(kCodeLoadMilliseconds / 1000) + " seconds, and each call of its exports within " +
                                   N(kCodeCallMilliseconds / 1000));
CONTRACT_TEXT(kRectWritesInsideText,
              T("GetRectangle writes within the ") + N(kRectRecordSize) + " bytes of the RECT it is given, nothing beside them");
CONTRACT_TEXT(kLibraryKindText,
              T("a skin library holds the note image and the skin's records; an emoticon library holds bitmaps ") +
                  Emoticons());
CONTRACT_TEXT(kResourceSetText, T("exactly the resources of the contract, each once: ") + Word(kSkinImageCount) +
                                    " images and a record for each value of " + Ini() + " for a skin; bitmaps " +
                                    Emoticons() + " for emoticons");
CONTRACT_TEXT(kRecordSizeText, T("each record has its size: ") + N(kRectRecordSize) +
                                   " bytes a rectangle and the icon count, " + N(kWordRecordSize) +
                                   " the key colour and the toolbar, " + N(kCreditRecordSize) + " the credit");
CONTRACT_TEXT(kLanguageText, T("a skin's resources are language neutral (0); emoticons are US English (") +
                                 N(kEmoticonLanguage) + ")");
CONTRACT_TEXT(kCodePageText, T("every resource of a skin library is in code page ") + N(kSkinCodePage));
CONTRACT_TEXT(kExportsText,
              T("a skin library exports ") + ExportList() + ", nothing else; an emoticon library exports nothing");
constexpr char kMagentaOnly[] = "the host keys out magenta only";
CONTRACT_TEXT(kKeyColourRecordText, T("the key colour is ") + KeyColour() + ": " + kMagentaOnly);
// As an author counts; the record's form (UTF-16, zero-terminated) is said
// by the finding about a record that breaks it.
CONTRACT_TEXT(kCreditText, T("the credit is at most ") + N(int64_t(kCreditUnits - 1)) +
                               " characters, one past U+FFFF counting as two");
CONTRACT_TEXT(kNearKeyColourText, T("every colour but the key colour is at least ") + N(kNearKeyDistance) +
                                      " off " + KeyColour() + " in some channel");
CONTRACT_TEXT(kInsideNoteText,
              T("within the note image, 0, 0, ") + N(kNoteWidth) + ", " + N(kNoteHeight));
CONTRACT_TEXT(kIconCountText, T("the icon count is ") + N(kCellTotal) + ", one icon for each cell");
CONTRACT_TEXT(kCellRowText, T("the ") + Word(kCellTotal) + " cells are one row: the same size and level, each " +
                                N(kIconSide) + " right of the one before");
CONTRACT_TEXT(kCellHeightText, T("the cells are at least ") + N(kIconSide) + " high, an icon's height");
CONTRACT_TEXT(kButtonStripSizeText, T("the button strip is exactly ") + Size(kButtonStripWidth, kButtonStripHeight) +
                                        ": " + kButtonFile + " and a pixel round it");
CONTRACT_TEXT(kButtonStripBottomText,
              T("the button strip's bottom is ") + N(kButtonStripLowestBottom) + " or more: along the bottom edge");
CONTRACT_TEXT(kGlyphAreaSizeText,
              T("the glyph area is exactly ") + Size(kGlyphAreaWidth, kGlyphAreaHeight) + ", the size of " + kGlyphFile);
CONTRACT_TEXT(kEmoticonSetText, T("an emoticon library holds bitmaps ") + Emoticons() + ", each once, and nothing else");
CONTRACT_TEXT(kEmoticonSizeText, T("each emoticon is ") + Size(kEmoticonSide, kEmoticonSide) + " at 24 bits in " +
                                     Grouped(kEmoticonResourceSize) + " bytes");
CONTRACT_TEXT(kEmoticonCornersText, T("an emoticon's four corners are key colour (") + CoveredText() + ")");
CONTRACT_TEXT(kIniEncodingText, Ini() + " is saved as UTF-8 or plain ASCII");
CONTRACT_TEXT(kIniLineText, T("each line of ") + Ini() + " is a comment or 'name = value' with a known name, once");
CONTRACT_TEXT(kIniValueText, T("each value of ") + Ini() + " is written as its comment says");
CONTRACT_TEXT(kIniMissingText, Ini() + " gives every value");
CONTRACT_TEXT(kFileReadText, T("every file of the folder is there and readable, within its size: ") + Ini() + " " +
                                 Megabytes(kSkinIniLimit) + ", each image " + Megabytes(kImageFileLimit));
CONTRACT_TEXT(kSkinFolderFiles, SkinFiles());
CONTRACT_TEXT(kEmoticonFiles, EmoticonFiles());
CONTRACT_TEXT(kFolderKindText,
              T("a skin folder holds ") + SkinFiles() + "; an emoticon folder holds " + EmoticonFiles());
CONTRACT_TEXT(kNeitherFolderKind, T("neither a skin folder (") + SkinFiles() + ") nor an emoticon folder (" +
                                      EmoticonFiles() + ")");
CONTRACT_TEXT(kConvertedText, T("palette, 16-bit and interlaced files are converted to the form the host gets: "
                                "8-bit RGB for ") +
                                  ImageFiles(true, 3, false) + ", RGBA for " + ImageFiles(true, 4, false) +
                                  "; a grey file cannot hold the key colour, so " + ImageFiles(false, 0, true) +
                                  " are saved in colour");
CONTRACT_TEXT(kRectFormText, T("rectangles are left, top, right, bottom in pixels of ") + kNoteFile +
                                 ", from its top-left corner; right and bottom are exclusive, and the paper is what "
                                 "is not key colour in " +
                                 kNoteFile);
}  // namespace

// One row for each Rule, in the order of the enumeration, because RuleOf and Says index the table
// by the rule's value. A new rule needs its row at the same position, with an id that is not
// empty; EachRuleAtItsIndex stops the build otherwise. The texts made above are referred to by
// pointer, which works because they are constants at namespace scope.
constexpr RuleText kRules[size_t(Rule::kCount)] = {
    {Rule::kNone, "", ""},
    {Rule::kLibraryKind, "library-kind", kLibraryKindText.s},
    {Rule::kLoads, "loads", "the library loads as the host loads it: a 32-bit (PE32) Windows DLL"},
    {Rule::kCodeNoException, "code-no-exception",
     "the library's code, its DllMain and its exports, raises no exception and never ends the process it runs in"},
    {Rule::kCodeReturns, "code-returns", kCodeReturnsText.s},
    {Rule::kCodeWritesNothing, "code-writes-nothing",
     "the library's code writes nothing to standard output or error: a skin's outcomes are its results"},
    {Rule::kCodeStartsNoProcess, "code-starts-no-process", "the library's code starts no process"},
    {Rule::kRectReturned, "rect-returned", "GetRectangle returns the RECT pointer it was given"},
    {Rule::kRectWritesInside, "rect-writes-inside", kRectWritesInsideText.s},
    {Rule::kBitmapTopDown, "bitmap-top-down",
     "GetPNGSkin gives a top-down DIB section: the host reads its rows from the top"},
    {Rule::kBitmapPlainRows, "bitmap-plain-rows",
     "GetPNGSkin gives a DIB section of plain rows, BI_RGB in one plane, as the host reads them"},
    {Rule::kResourceSet, "resource-set", kResourceSetText.s},
    {Rule::kResourceMissing, "resource-missing", "every resource of the contract is there"},
    {Rule::kRecordSize, "record-size", kRecordSizeText.s},
    {Rule::kLanguage, "language", kLanguageText.s},
    {Rule::kCodePage, "code-page", kCodePageText.s},
    {Rule::kExports, "exports", kExportsText.s},
    // The DLLs are skin_imports.cpp's list's.
    {Rule::kImports, "imports",
     "a library imports only what the skin code calls from KERNEL32, USER32 and GDI32, each function by name"},
    {Rule::kChecksum, "checksum", "the PE checksum is what the image sums to"},
    {Rule::kKeyColourRecord, "key-colour-record", kKeyColourRecordText.s},
    {Rule::kCredit, "credit", kCreditText.s},
    {Rule::kRecordAsStored, "record-as-stored", "GetRectangle gives each record as it is stored"},
    {Rule::kMarksCount, "marks-count", "GetMarksCount gives 0 for every id: a skin holds no DORV_MARKS_COUNT record"},
    {Rule::kPngFile, "png-file",
     "each image is a whole PNG file: its chunks with true CRCs, not interlaced, nothing after IEND"},
    {Rule::kImageForm, "image-form", "each image has its size and form: RGB or RGB+alpha at 8 bits"},
    {Rule::kImageBitmap, "image-bitmap", "GetPNGSkin gives each image as a bitmap of its size"},
    {Rule::kKeyColourPlaces, "key-colour-places",
     "the key colour lies exactly where the host needs it: the note's corners, column 0 of each glyph cell, each "
     "button's four corners and no other pixel of a button, an emoticon's corners"},
    {Rule::kNearKeyColour, "near-key-colour", kNearKeyColourText.s},
    {Rule::kOpaque, "opaque", "every pixel is opaque (alpha 255): the key colour alone shows through"},
    {Rule::kRectNotEmpty, "rect-not-empty", "a rectangle's right lies beyond its left and its bottom below its top"},
    {Rule::kInsideNote, "inside-note", kInsideNoteText.s},
    {Rule::kOnPaper, "on-paper", "wholly on the paper: no key colour inside"},
    {Rule::kIconCount, "icon-count", kIconCountText.s},
    {Rule::kCellRow, "cell-row", kCellRowText.s},
    {Rule::kCellHeight, "cell-height", kCellHeightText.s},
    {Rule::kCellsLeftOfPin, "cells-left-of-pin", "the row of cells ends at or left of the pin area's left"},
    {Rule::kTextBelowCells, "text-below-cells", "the text area's top lies at or below the bottom of the cells"},
    {Rule::kPinReachesRow0, "pin-reaches-row-0",
     "the pin reaches row 0: the pin area's top is 0 or less and its bottom 1 or more"},
    {Rule::kPinCoversRow0, "pin-covers-row-0",
     "every pixel of the note's row 0 that is not key colour lies inside the pin area, and some does"},
    {Rule::kButtonStripSize, "button-strip-size", kButtonStripSizeText.s},
    {Rule::kButtonStripBottom, "button-strip-bottom", kButtonStripBottomText.s},
    {Rule::kButtonStripTornEdge, "button-strip-torn-edge",
     "the button strip lies partly over the torn edge: both key colour and paper inside"},
    {Rule::kGlyphAreaSize, "glyph-area-size", kGlyphAreaSizeText.s},
    {Rule::kGlyphAreaRightOfPin, "glyph-area-right-of-pin", "the glyph area's left is at or right of the pin area's right"},
    {Rule::kEmoticonSet, "emoticon-set", kEmoticonSetText.s},
    {Rule::kEmoticonSize, "emoticon-size", kEmoticonSizeText.s},
    {Rule::kEmoticonHeader, "emoticon-header", "each emoticon keeps the header of its id range"},
    {Rule::kEmoticonCorners, "emoticon-corners", kEmoticonCornersText.s},
    {Rule::kEmoticonPadding, "emoticon-padding", "an emoticon's rows are padded with zeros where its range says so"},
    {Rule::kEmoticonUnique, "emoticon-unique", "no two emoticons are the same picture"},
    {Rule::kIniEncoding, "ini-encoding", kIniEncodingText.s},
    {Rule::kIniLine, "ini-line", kIniLineText.s},
    {Rule::kIniValue, "ini-value", kIniValueText.s},
    {Rule::kIniMissing, "ini-missing", kIniMissingText.s},
    {Rule::kFileRead, "file-read", kFileReadText.s},
    {Rule::kAuthorPng, "author-png",
     "each PNG file is whole, with true CRCs, one IHDR first, a PLTE only where its colour type takes one, no tRNS, "
     "every pixel opaque, at its image's size"},
    {Rule::kTemplate, "template", "the template is a library of the same kind, built with this skintool"},
    {Rule::kMemory, "memory", "the work fits in the memory the studio has"},
    {Rule::kUnpack, "unpack",
     "unpack writes a library's every resource of the contract into a new or empty folder, as pack reads it"},
    {Rule::kFolderKind, "folder-kind", kFolderKindText.s},
    {Rule::kConverted, "converted", kConvertedText.s},
    {Rule::kNotChecked, "not-checked",
     "a check that depends on one already failing waits until that one passes; the library's code runs once its "
     "data passes"},
    {Rule::kRectForm, "rect-form", kRectFormText.s},
};

constexpr RuleList kEveryRectRules = {{Rule::kRectNotEmpty}};

namespace {
constexpr bool EachRuleAtItsIndex() {
  // A row too few leaves the last one zero-filled: its rule is 0, which differs from its index, so
  // the first test fails before the id, then a null pointer, is read. Row 0 is let off the id
  // test, as kNone has an empty id.
  for (size_t i = 0; i < size_t(Rule::kCount); ++i)
    if (size_t(kRules[i].rule) != i || (i && !*kRules[i].id)) return false;
  return true;
}
static_assert(EachRuleAtItsIndex(), "RuleOf reads a rule's text at the rule's own index");
}  // namespace

namespace {
constexpr bool Among(const RuleList &list, Rule rule) {
  for (Rule r : list.ids)
    if (r == rule) return true;
  return false;
}
// "ABOUT: the texts of its rules", those of every rectangle left to the
// lines above the values.
constexpr Text Says(const Text &about, const RuleList &rules) {
  Text text = about;
  bool first = true;
  // Unused slots hold kNone and are skipped. The flag first is cleared only when a text is added,
  // whatever its position: kPinRules begins with a skipped rule, so pin-reaches-row-0 still gets
  // the colon and pin-covers-row-0 the semicolon.
  for (Rule rule : rules.ids)
    if (rule != Rule::kNone && !Among(kEveryRectRules, rule)) {
      text += first ? ": " : "; ";
      text += kRules[size_t(rule)].text;
      first = false;
    }
  return text;
}
// The distance is from cell 1 and not from the cell before: k is 1 for cell 2 and 6 for cell 7,
// which is six icon widths.
constexpr Text NextCell(int k) { return T("as cell 1, ") + N(int64_t(kIconSide) * k) + " further right"; }

constexpr RuleList kCellRules = {{Rule::kRectNotEmpty, Rule::kOnPaper, Rule::kInsideNote, Rule::kCellRow,
                                  Rule::kCellHeight, Rule::kCellsLeftOfPin}};
constexpr RuleList kTextRules = {{Rule::kRectNotEmpty, Rule::kOnPaper, Rule::kInsideNote, Rule::kTextBelowCells}};
// Has no kInsideNote, because the pin area may start above row 0 and so lie partly outside the
// image.
constexpr RuleList kPinRules = {{Rule::kRectNotEmpty, Rule::kPinReachesRow0, Rule::kPinCoversRow0}};
// Has no kOnPaper, because the torn-edge rule asks for key colour inside the strip and kOnPaper
// forbids any.
constexpr RuleList kStripRules = {{Rule::kRectNotEmpty, Rule::kInsideNote, Rule::kButtonStripSize,
                                   Rule::kButtonStripBottom, Rule::kButtonStripTornEdge}};
constexpr RuleList kGlyphRules = {{Rule::kRectNotEmpty, Rule::kInsideNote, Rule::kGlyphAreaSize, Rule::kOnPaper,
                                   Rule::kGlyphAreaRightOfPin}};
constexpr RuleList kCountRules = {{Rule::kIconCount}}, kCreditRules = {{Rule::kCredit}},
                   kMaskRules = {{Rule::kKeyColourRecord}}, kNoRules = {};

CONTRACT_TEXT(kTextAreaSays, Says(T("the text area"), kTextRules));
CONTRACT_TEXT(kPinSays, Says(T("round the drawing pin (it may start above the image)"), kPinRules));
// Only cell 1 spells the rules out; the texts of cells 2 to 7 refer back to it, though their rows
// carry the same kCellRules.
CONTRACT_TEXT(kCell1Says, Says(T("the row of ") + Word(kCellTotal) + " cells, one for each icon", kCellRules));
CONTRACT_TEXT(kCell2Says, NextCell(1));
CONTRACT_TEXT(kCell3Says, NextCell(2));
CONTRACT_TEXT(kCell4Says, NextCell(3));
CONTRACT_TEXT(kCell5Says, NextCell(4));
CONTRACT_TEXT(kCell6Says, NextCell(5));
CONTRACT_TEXT(kCell7Says, NextCell(6));
CONTRACT_TEXT(kButtonStripSays, Says(T("where the buttons lie"), kStripRules));
CONTRACT_TEXT(kGlyphAreaSays, Says(T("where the glyphs lie"), kGlyphRules));
CONTRACT_TEXT(kIconCountSays, Says(T("fixed by the host, not a rectangle"), kCountRules));
// The backslashes are escaped once for C++, so the finished text shows a single backslash before
// n, r, t and uXXXX, and two where a backslash itself is meant.
CONTRACT_TEXT(kCreditSays,
              Says(T("the credit line"), kCreditRules) +
                  ". Put it in double quotes when it begins or ends with a space, holds a control character or "
                  "begins with a quote; within the quotes \\\" is a quote, \\\\ a backslash, \\n, \\r and \\t a line "
                  "feed, carriage return and tab, and \\uXXXX the character of that hexadecimal code");
CONTRACT_TEXT(kKeyColourSays, Says(T("fixed by the host (red, green, blue), what shows through"), kMaskRules));
}  // namespace

// The type is held by address, so a look-up has to compare what it points to. A width and height
// are given only for the button strip and the glyph area, whose rules demand an exact size; the
// other rows have 0, 0. The icon count is stored under the same type as the rectangles and is told
// apart by its kind.
constexpr SkinFolderValue kSkinFolderValues[kSkinFolderValueCount] = {
    {"text area", &kTypeDim, kTextAreaId, SkinValueKind::kRect, kTextAreaSays.s, kRectRecordSize, 0, 0, kTextRules},
    {"pin", &kTypeDim, kPinAreaId, SkinValueKind::kRect, kPinSays.s, kRectRecordSize, 0, 0, kPinRules},
    {"cell 1", &kTypeDim, 25012, SkinValueKind::kRect, kCell1Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"cell 2", &kTypeDim, 25013, SkinValueKind::kRect, kCell2Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"cell 3", &kTypeDim, 25014, SkinValueKind::kRect, kCell3Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"cell 4", &kTypeDim, 25015, SkinValueKind::kRect, kCell4Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"cell 5", &kTypeDim, 25023, SkinValueKind::kRect, kCell5Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"cell 6", &kTypeDim, 25024, SkinValueKind::kRect, kCell6Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"cell 7", &kTypeDim, 25025, SkinValueKind::kRect, kCell7Says.s, kRectRecordSize, 0, 0, kCellRules},
    {"button strip", &kTypeDim, kButtonAreaId, SkinValueKind::kRect, kButtonStripSays.s, kRectRecordSize,
     kButtonStripWidth, kButtonStripHeight, kStripRules},
    {"glyph area", &kTypeDim, kGlyphAreaId, SkinValueKind::kRect, kGlyphAreaSays.s, kRectRecordSize, kGlyphAreaWidth,
     kGlyphAreaHeight, kGlyphRules},
    {"icon count", &kTypeDim, kCellCountId, SkinValueKind::kCount, kIconCountSays.s, kRectRecordSize, 0, 0,
     kCountRules},
    {"credit", &kTypeInfo, kCreditId, SkinValueKind::kText, kCreditSays.s, kCreditRecordSize, 0, 0, kCreditRules},
    {"key colour", &kTypeMask, kKeyColourId, SkinValueKind::kColour, kKeyColourSays.s, kWordRecordSize, 0, 0,
     kMaskRules},
    {"vertical toolbar", &kTypeVertTbr, kVerticalToolbarId, SkinValueKind::kInteger,
     "0: the toolbar lies horizontal; the host gives other values their meaning", kWordRecordSize, 0, 0, kNoRules},
};

// The ids are listed because they do not run on: after 25015 comes 25023, so cell 5 cannot be had
// by adding 4 to 25012. The order has to match the cell rows of kSkinFolderValues.
const uint16_t kCellIds[kCellTotal] = {25012, 25013, 25014, 25015, 25023, 25024, 25025};

// Each row reaches from just past the row before up to its lastId, so the rows must stay in rising
// order: 8034 to 8044 is the second range, and the third starts at 8045.
const EmoticonHeader kEmoticonHeaders[3] = {
    {8033, 1008, 0, true},
    {8044, 0, 3780, false},
    {kLastEmoticon, 1008, 3780, true},
};

// Matches on type and id together. The result points into the constant table and is null when the
// pair is not in it, so callers have to test it.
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

// Takes the first row whose lastId is not below the id: 8033 gets the first row, 8034 the second.
// An id lower than every emoticon's gets the first row too.
const EmoticonHeader &EmoticonHeaderOf(uint16_t id) {
  for (const EmoticonHeader &header : kEmoticonHeaders)
    if (id <= header.lastId) return header;
  // Ids past kLastEmoticon end up here. Since any number gets an answer, a result does not show
  // that the id is an emoticon's.
  return kEmoticonHeaders[2];
}

// Expects (x, y) to be one of the four corners and does not check it: for 8042 any point in the
// last column gives true. For 8090 both corners of the last row may be covered, the upper two not.
bool EmoticonCornerMayBeCovered(uint16_t id, int x, int y) {
  bool right = x == kEmoticonSide - 1, bottom = y == kEmoticonSide - 1;
  for (const CoveredCorners &c : kCoveredCorners)
    if (c.id == id) return c.right ? right : bottom;
  return false;
}

// A value past the last rule gives the kNone row with its empty texts, so the reference can be
// used without a test.
const RuleText &RuleOf(Rule rule) {
  size_t index = size_t(rule);
  return index < size_t(Rule::kCount) ? kRules[index] : kRules[0];
}

// These four return pointers to constant arrays, which the caller must not free.
const char *SkinFolderFileList() { return kSkinFolderFiles.s; }
const char *EmoticonFileRange() { return kEmoticonFiles.s; }
const char *NeitherFolderKind() { return kNeitherFolderKind.s; }
const char *KeyColourReason() { return kMagentaOnly; }
