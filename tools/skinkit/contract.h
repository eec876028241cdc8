// The skin contract as data: what the host needs of a skin library and of
// an emoticon library, and what an author's folder must hold to make one.
// The checks, pack, unpack, the preview and the studio page all read these
// tables; no other file states a resource id, a size, a file name or a
// rule's text.
#ifndef TOOLS_SKINKIT_CONTRACT_H
#define TOOLS_SKINKIT_CONTRACT_H

#include <cstddef>
#include <cstdint>

#include "platform/pe_image.h"

// Each rule a finding can break, and the statements that go with them: what
// a conversion does, when a check waits, how a rectangle is written.
enum class Rule : uint8_t {
  kNone,
  kLibraryKind,
  kLoads,
  kCodeNoException,
  kCodeReturns,
  kCodeWritesNothing,
  kCodeStartsNoProcess,
  kRectReturned,
  kRectWritesInside,
  kBitmapTopDown,
  kBitmapPlainRows,
  kResourceSet,
  kResourceMissing,
  kRecordSize,
  kLanguage,
  kCodePage,
  kExports,
  kImports,
  kChecksum,
  kKeyColourRecord,
  kCredit,
  kRecordAsStored,
  kMarksCount,
  kPngFile,
  kImageForm,
  kImageBitmap,
  kKeyColourPlaces,
  kNearKeyColour,
  kOpaque,
  kRectNotEmpty,
  kInsideNote,
  kOnPaper,
  kIconCount,
  kCellRow,
  kCellHeight,
  kCellsLeftOfPin,
  kTextBelowCells,
  kPinReachesRow0,
  kPinCoversRow0,
  kButtonStripSize,
  kButtonStripBottom,
  kButtonStripTornEdge,
  kGlyphAreaSize,
  kGlyphAreaRightOfPin,
  kEmoticonSet,
  kEmoticonSize,
  kEmoticonHeader,
  kEmoticonCorners,
  kEmoticonPadding,
  kEmoticonUnique,
  kIniEncoding,
  kIniLine,
  kIniValue,
  kIniMissing,
  kFileRead,
  kAuthorPng,
  kTemplate,
  kMemory,
  kUnpack,
  kFolderKind,
  kConverted,
  kNotChecked,
  kRectForm,
  kCount
};
// The rules a value or an image is held to, in the order its comment states
// them; the rest kNone.
const size_t kMostRulesOfOne = 7;
struct RuleList {
  Rule ids[kMostRulesOfOne];
};

// The four images of a skin, RCDATA resources, in the order of the folder.
struct SkinFolderImage {
  uint16_t id;  // RCDATA
  const char *file;
  const char *what;  // its rule, as skin.ini's comment states it
  int channels;      // in the host's form: 3 RGB, 4 RGBA
  int width, height;
  int bitCount;       // of the bitmap GetPNGSkin gives
  uint8_t colorType;  // of the PNG as stored: 2 RGB, 6 RGBA
  const char *label;  // "note image", in check lines
  RuleList rules;
  bool keyColourPlaces;  // has pixels that must be key colour: a grey file cannot hold them
};
const size_t kSkinImageCount = 4;
// The folder's one file beside the images: the skin's records as text.
constexpr const char *kSkinIniFile = "skin.ini";
extern const SkinFolderImage kSkinFolderImages[kSkinImageCount];
enum : uint16_t { kNoteImageId = 25000, kIconImageId = 25001, kGlyphImageId = 25002, kButtonImageId = 25017 };

enum class SkinValueKind { kRect, kCount, kColour, kInteger, kText };

// The records of a skin, each a value of skin.ini.
struct SkinFolderValue {
  const char *name;  // in skin.ini
  const ResourceKey *type;
  uint16_t id;
  SkinValueKind kind;
  const char *comment;  // its rules as skin.ini's comment states them: those of `rules` but kEveryRectRules
  uint32_t recordSize;  // bytes of the resource
  int fixedWidth, fixedHeight;  // a rectangle's size fixed by the host; 0 x 0 when free
  RuleList rules;  // what a finding about its value can break (the resource's own: its size, language, ... aside)
};
// Rules every rectangle is held to; skin.ini states them once, above the values.
extern const RuleList kEveryRectRules;
const size_t kSkinFolderValueCount = 15;
extern const SkinFolderValue kSkinFolderValues[kSkinFolderValueCount];
enum : uint16_t {
  kTextAreaId = 25010,
  kPinAreaId = 25011,
  kButtonAreaId = 25018,
  kGlyphAreaId = 25019,
  kCellCountId = 25022,
  kKeyColourId = 25016,
  kCreditId = 25020,
  kVerticalToolbarId = 25021,
};

// The value of a record, by type and id; null for none of the skin's.
const SkinFolderValue *FindSkinValue(const ResourceKey &type, uint16_t id);
// The image of an RCDATA id; null for none of the skin's.
const SkinFolderImage *FindSkinImage(uint16_t id);

// The row of cells, in order (the ids are not contiguous), and its pitch.
const int kCellTotal = 7;
extern const uint16_t kCellIds[kCellTotal];
const int kIconSide = 16;  // an icon's width and height: the cells' pitch and least height

// Sizes fixed by the host, whatever the images hold.
const int kNoteWidth = 200, kNoteHeight = 200;
const int kGlyphCount = 2, kGlyphCellWidth = 13, kGlyphHeight = 12;
const int kButtonCount = 12, kButtonSide = 12;
const int kButtonStripWidth = kButtonCount * kButtonSide + 2, kButtonStripHeight = kButtonSide + 2;  // a pixel round
const int kGlyphAreaWidth = kGlyphCount * kGlyphCellWidth, kGlyphAreaHeight = kGlyphHeight;         // glyphs.png
const int kButtonStripLowestBottom = kNoteHeight * 9 / 10;                                          // along the bottom
const uint32_t kKeyColourRef = 0x00FF00FF;  // magenta, a COLORREF
const int kNearKeyDistance = 64;            // a colour this far off in some channel is clear of it
const size_t kCreditUnits = 128;            // UTF-16 units of SKN_INFO, the zero included
const uint32_t kRectRecordSize = 16, kWordRecordSize = 4, kCreditRecordSize = uint32_t(kCreditUnits * 2);

// The exports of a skin library, by ordinal. What a library may import is
// the list of skin_imports.h.
struct ContractExport {
  uint16_t ordinal;
  const char *name;
};
extern const ContractExport kSkinExports[3];
const uint16_t kSkinCodePage = 1252;
// How long the library's code may take before it is taken as hung: loading
// it (its DllMain, with starting the process it runs in), and each call.
// Far beyond what a sound library takes (a few milliseconds a call), and
// short enough that a hang is told soon.
const uint32_t kCodeLoadMilliseconds = 20000, kCodeCallMilliseconds = 5000;

// An emoticon library: bitmaps 8001 to 8121, US English, 18 x 18 at 24
// bits in 1,048 bytes, with one of three headers by id range.
const uint16_t kFirstEmoticon = 8001, kLastEmoticon = 8121;
const int kEmoticonSide = 18;
const uint16_t kEmoticonLanguage = 1033;
const size_t kEmoticonHeaderSize = 40, kEmoticonStride = 56;  // 18 pixels of 3 bytes, padded to 4
const uint32_t kEmoticonResourceSize = 1048;
struct EmoticonHeader {
  uint16_t lastId;  // the range's last id
  uint32_t sizeImage;
  int32_t resolution;  // pixels per metre, both ways
  bool zeroPadding;    // rows padded with zeros
};
extern const EmoticonHeader kEmoticonHeaders[3];
const EmoticonHeader &EmoticonHeaderOf(uint16_t id);
// Corners a drawing may cover, as kCoveredCorners lists them.
bool EmoticonCornerMayBeCovered(uint16_t id, int x, int y);
struct CoveredCorners {
  uint16_t id;
  bool right;  // the right ones; else the lower ones
};
extern const CoveredCorners kCoveredCorners[3];

// The files of a folder of each kind, as a list an author reads:
// "note.png, icons.png, glyphs.png, buttons.png and skin.ini", "8001.png to
// 8121.png".
const char *SkinFolderFileList();
const char *EmoticonFileRange();
// Why a folder is packed as neither kind, naming both kinds' files.
const char *NeitherFolderKind();
// Why the key colour is fixed, as its rule says after the value: "the host
// keys out magenta only".
const char *KeyColourReason();

// What the front ends read and the core takes, in bytes: one bound each,
// the value taken and one byte more refused.
const size_t kSkinIniLimit = size_t(1) << 20;
const size_t kImageFileLimit = size_t(16) << 20;
const size_t kLibraryFileLimit = size_t(64) << 20;
// Names of a folder looked through, so that a listing is bounded before it
// is held: a skin folder needs 5 files, an emoticon folder 121.
const size_t kFolderNameLimit = 100000;
// Findings kept of one call; the rest are counted.
const size_t kFindingsShown = 100;

struct RuleText {
  Rule rule;
  const char *id;    // stable, for the page: "on-paper"
  const char *text;  // the rule as an author reads it
};
// Each text is made from the constants above at compile time: a size, id
// or name is written only there.
extern const RuleText kRules[size_t(Rule::kCount)];
const RuleText &RuleOf(Rule rule);

#endif  // TOOLS_SKINKIT_CONTRACT_H
