// The emoticon library's contract: bitmaps 8001 to 8121 and nothing else,
// US English, 1,048 bytes each with the header of their id range, drawn on
// the key colour with the key colour in their corners, no two alike.
#include <cstdint>
#include <map>

#include "tools/skinkit/check.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/pixels.h"

namespace {

// Checks a bitmap-only library in two passes. The first goes through the resources present,
// counting copies of each id, checking languages and gathering strangers; the second goes through
// the ids that should exist and checks size, header, pixels, padding and uniqueness. The steps for
// one bitmap build on each other: a fault that leaves the later ones nothing sound to judge skips
// to the next id, so one cause does not give a string of findings.
const uint16_t kFirst = kFirstEmoticon, kLast = kLastEmoticon;
const int kSide = kEmoticonSide;

// Puts the value together byte by byte, so it works at any alignment and on any byte order.
// Without the casts, a top byte of 0x80 or more would be shifted into the sign bit of an int.
uint32_t Le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Bitmap(uint16_t id) { return "BITMAP " + std::to_string(id); }

// Labelled with the bitmap, but for "missing BITMAP 101", which says it.
Finding About(Rule rule, uint16_t id, const std::string &line) { return LabelledFinding(rule, kTypeBitmap, id, line); }

// Every field that differs, in one line; false when there is one.
bool Header(uint16_t id, const uint8_t *h, FindingList &out) {
  // Reads bytes 0 to 39, so the caller must have turned away shorter data first.
  const EmoticonHeader &v = EmoticonHeaderOf(id);
  // 64 bits hold both the unsigned and the signed fields at their true value: a height stored as
  // 0xFFFFFFF0 shows as -16, not 4294967280.
  struct Field {
    const char *name;
    int64_t got, want;
  } fields[] = {
      {"biSize", Le32(h), int64_t(kEmoticonHeaderSize)},
      {"biWidth", int32_t(Le32(h + 4)), kSide},
      {"biHeight", int32_t(Le32(h + 8)), kSide},
      {"biPlanes", h[12] | h[13] << 8, 1},
      {"biBitCount", h[14] | h[15] << 8, 24},
      {"biCompression", Le32(h + 16), 0},
      {"biSizeImage", Le32(h + 20), v.sizeImage},
      {"biXPelsPerMeter", int32_t(Le32(h + 24)), v.resolution},
      {"biYPelsPerMeter", int32_t(Le32(h + 28)), v.resolution},
      {"biClrUsed", Le32(h + 32), 0},
      {"biClrImportant", Le32(h + 36), 0},
  };
  std::string got, want;
  for (const Field &f : fields) {
    if (f.got == f.want) continue;
    std::string separator = got.empty() ? "" : ", ";
    got += separator + f.name + " " + std::to_string(f.got);
    want += separator + f.name + " " + std::to_string(f.want);
  }
  if (got.empty()) return true;
  out.push_back(About(Rule::kEmoticonHeader, id, "header: got " + got + ", expected " + want));
  return false;
}

// The corners are read at kSide - 1, so the image must already be known to be kSide square. Each
// rule has its own tally and gives at most one finding, however many pixels break it.
void Pixels(uint16_t id, const Image &image, FindingList &out) {
  PixelTally nearKey = NearKeyTally();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (IsNearKeyColour(image.At(x, y))) nearKey.Add(x, y, PixelHex(image.At(x, y)));
  PixelTally corners = MissingKeyTally("not key colour at a corner");
  const int cornerAt[4][2] = {{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}};
  for (const int *c : cornerAt)
    if (!IsKeyColour(image.At(c[0], c[1])) && !EmoticonCornerMayBeCovered(id, c[0], c[1]))
      corners.Add(c[0], c[1], PixelHex(image.At(c[0], c[1])));
  if (corners.count) out.push_back(TallyFinding(Rule::kEmoticonCorners, kTypeBitmap, id, corners));
  if (nearKey.count) out.push_back(TallyFinding(Rule::kNearKeyColour, kTypeBitmap, id, nearKey));
}

}  // namespace

CheckReport CheckEmoticonLibrary(const Library &library) {
  CheckReport report;
  report.kind = LibraryKind::kEmoticons;
  FindingList &out = report.violations;

  std::map<uint16_t, int> seen;
  UnexpectedResources unexpected;
  for (const PeResource &r : library.pe.resources) {
    if (!(r.type == kTypeBitmap) || !r.name.isId || r.name.id < kFirst || r.name.id > kLast) {
      AddUnexpected(unexpected, r.type, r.name);
      continue;
    }
    // Exactly 2, not more than 1: a third copy takes the count to 3 and adds no second line.
    if (++seen[r.name.id] == 2) out.push_back(About(Rule::kEmoticonSet, r.name.id, "got more than one copy, expected one"));
    if (r.language != kEmoticonLanguage)
      out.push_back(About(Rule::kLanguage, r.name.id, "got language " + std::to_string(r.language) + ", expected " + std::to_string(kEmoticonLanguage)));
  }
  ReportUnexpected(unexpected, ": only bitmaps " + std::to_string(kFirst) + " to " + std::to_string(kLast) + " belong here",
                   Rule::kEmoticonSet, out);
  if (library.isPe) {
    for (const PeExport &e : library.pe.exports)
      out.push_back(PlainFinding(Rule::kExports, "exports " + (e.name.empty() ? "@" + std::to_string(e.ordinal) : EscapedText(e.name)) +
                                                     ": an emoticon library exports nothing"));
    CheckImports(library, out);
  }

  std::map<std::vector<uint8_t>, uint16_t> drawings;
  for (uint16_t id = kFirst; id <= kLast; ++id) {
    if (!seen.count(id)) {
      out.push_back(ResourceFinding(Rule::kResourceMissing, kTypeBitmap, id, "missing " + Bitmap(id)));
      continue;
    }
    const uint8_t *data;
    size_t size;
    if (!FindResourceData(library, kTypeBitmap, id, data, size)) {
      out.push_back(About(Rule::kEmoticonSize, id, "data lies outside the file"));
      continue;
    }
    if (size != kEmoticonResourceSize) {
      out.push_back(About(Rule::kEmoticonSize, id, "got " + std::to_string(size) + " bytes, expected " + std::to_string(kEmoticonResourceSize)));
      // Data of the wrong length but with a whole header goes on, so its header faults are
      // reported as well.
      if (size < kEmoticonHeaderSize) continue;
    }
    // The pixels are read by the header: a wrong one would only be reported again.
    if (!Header(id, data, out)) continue;
    Image image;
    std::string error;
    if (!ImageFromDibResource(data, size, image, error)) {
      out.push_back(About(Rule::kEmoticonSize, id, error));
      continue;
    }
    if (image.width != kSide || image.height != kSide) continue;  // the header lines said so
    Pixels(id, image, out);
    if (EmoticonHeaderOf(id).zeroPadding && size == kEmoticonResourceSize) {
      // Rows are counted as stored; the header check demanded a positive height, so row 0 is the
      // bottom of the picture. The two bytes after a row's pixels are its padding, and the first
      // bad row ends the search.
      for (int row = 0; row < kSide; ++row) {
        const uint8_t *pad = data + kEmoticonHeaderSize + kEmoticonStride * size_t(row) + kSide * 3;
        if (pad[0] || pad[1]) {
          out.push_back(About(Rule::kEmoticonPadding, id, "row padding: got nonzero bytes in stored row " +
                                                             std::to_string(row) + ", expected zeros"));
          break;
        }
      }
    }
    // The map is keyed by decoded pixels and keeps the first id that had them: if 8001, 8005 and
    // 8009 look alike, both later ones name 8001. A bitmap skipped above is not compared.
    auto twin = drawings.emplace(image.rgba, id);
    if (!twin.second)
      out.push_back(About(Rule::kEmoticonUnique, id, "the same picture as " + Bitmap(twin.first->second)));
  }
  return report;
}
