// skintool info: every resource of a library with its directory entry and,
// where skintool knows the type, what it holds.
#include <cstdio>
#include <string>

#include "tools/skintool/commands.h"
#include "tools/skintool/library_file.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/png_chunks.h"
#include "tools/skinkit/skin_records.h"

namespace {

// Builds the value byte by byte, so neither the alignment of the data nor the byte order of the
// machine matters: 28 00 00 00 gives 40. Each byte is widened to uint32_t first, as a shift by 24
// in plain int could run into the sign bit. The caller must have made sure that four bytes are
// there.
uint32_t Le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string PngSummary(const uint8_t *data, size_t size) {
  PngFileInfo png = ReadPngInfo(data, size);
  std::string text = "PNG";
  if (png.hasHeader) {
    text += " " + std::to_string(png.width) + " x " + std::to_string(png.height) + ", colour type " +
            std::to_string(png.colorType) + " (" + PngColorTypeName(png.colorType) + "), " +
            std::to_string(png.bitDepth) + "-bit, " +
            (png.interlace ? "Adam7 interlaced" : "not interlaced");
  }
  text += "; chunks";
  for (const PngChunkEntry &c : png.chunks) text += " " + EscapedText(c.type) + " " + std::to_string(c.length) + ",";
  // Takes off the comma after the last chunk. With no chunks the text still ends in "chunks",
  // which must keep its last letter.
  if (!png.chunks.empty()) text.pop_back();
  if (!png.error.empty()) text += "; damaged: " + png.error;
  if (png.trailingBytes) text += "; " + std::to_string(png.trailingBytes) + " bytes after IEND";
  return text;
}

std::string BitmapSummary(const uint8_t *data, size_t size) {
  // The fields are read at fixed offsets of a 40-byte BITMAPINFOHEADER; the furthest read ends at
  // byte 36, so this one test covers them all.
  if (size < 40) return "bitmap header cut off";
  // Width and height are signed in the header: a stored height of 0xFFFFFFF0 shows as -16, which
  // means rows kept from the top down.
  return std::to_string(int32_t(Le32(data + 4))) + " x " + std::to_string(int32_t(Le32(data + 8))) +
         ", " + std::to_string(data[14] | data[15] << 8) + "-bit, compression " +
         std::to_string(Le32(data + 16)) + ", biSizeImage " + std::to_string(Le32(data + 20)) +
         ", " + std::to_string(int32_t(Le32(data + 24))) + " x " +
         std::to_string(int32_t(Le32(data + 28))) + " px/m, " + std::to_string(Le32(data + 32)) +
         " colours";
}

// Picks the summary by resource type, and for RCDATA by the bytes as well. A type without a
// branch, or RCDATA that is no PNG, gives an empty text, so its row still shows the directory
// entry.
std::string Content(const Library &library, const PeResource &r) {
  const uint8_t *data = ResourceData(library, r);
  size_t size = r.size;
  if (!data) return "data lies outside the file";
  if (r.type == kTypeRcdata && LooksLikePng(data, size)) return PngSummary(data, size);
  if (r.type == kTypeBitmap) return BitmapSummary(data, size);
  RECT rect;
  uint32_t value;
  if (r.type == kTypeDim) {
    if (!ReadRectRecord(data, size, rect)) return "rectangle cut off";
    // 25022 holds the number of cells in its left field, not a rectangle.
    if (r.name.isId && r.name.id == kCellCountId) return RectText(rect) + " (count " + std::to_string(rect.left) + ")";
    // Widened before subtracting, as the edges come from the file and their difference may not fit
    // 32 bits. Left 10 and right 110 give a width of 100.
    return RectText(rect) + " (" + std::to_string(int64_t(rect.right) - rect.left) + " x " +
           std::to_string(int64_t(rect.bottom) - rect.top) + ")";
  }
  if (r.type == kTypeMask) {
    if (!ReadU32Record(data, size, value)) return "colour cut off";
    char text[64];
    // Red is the lowest byte, as in a COLORREF: 0x00FF8000 reads as red 0, green 128, blue 255.
    // The longest text has 52 characters, so it fits the buffer.
    snprintf(text, sizeof text, "key colour 0x%08X (red %u, green %u, blue %u)", unsigned(value),
             unsigned(value & 0xFF), unsigned(value >> 8 & 0xFF), unsigned(value >> 16 & 0xFF));
    return text;
  }
  if (r.type == kTypeVertTbr) {
    if (!ReadU32Record(data, size, value)) return "flag cut off";
    return "toolbar flag " + std::to_string(int32_t(value)) +
           (value == 0 ? " (horizontal)" : " (vertical)");
  }
  if (r.type == kTypeMarks) {
    if (!ReadU32Record(data, size, value)) return "count cut off";
    return "count " + std::to_string(value);
  }
  if (r.type == kTypeInfo) {
    bool terminated;
    std::string text = ReadCreditText(data, size, terminated);
    return "credit \"" + EscapedText(text) + "\"" + (terminated ? "" : " (no terminator)");
  }
  return "";
}

}  // namespace

int RunInfo(int argc, char **argv) {
  if (argc != 1 || argv[0][0] == '-') return PrintUsage("info");
  Library library;
  std::string error;
  if (!OpenLibraryFile(argv[0], library, error)) {
    fprintf(stderr, "skintool: %s\n", error.c_str());
    return 1;
  }
  const PeImage &pe = library.pe;
  const char *kind = DetectKind(library) == LibraryKind::kSkin        ? "skin library"
                     : DetectKind(library) == LibraryKind::kEmoticons ? "emoticon library"
                                                                      : "neither skin nor emoticons";
  if (library.isPe) {
    printf("%s: PE DLL, machine 0x%04X, export name \"%s\"; %s\n", library.path.c_str(),
           unsigned(pe.machine), EscapedText(pe.exportDllName).c_str(), kind);
    printf("exports:");
    for (const PeExport &e : pe.exports)
      printf(" @%u %s", unsigned(e.ordinal), e.name.empty() ? "(by ordinal)" : EscapedText(e.name).c_str());
    // Ends the exports line and starts the imports line in one call; "none" stands in for an empty
    // list.
    printf("%s\nimports:", pe.exports.empty() ? " none" : "");
    for (const std::string &dll : pe.importedDlls) printf(" %s", EscapedText(dll).c_str());
    printf("%s\n", pe.importedDlls.empty() ? " none" : "");
  } else {
    printf("%s: compiled resource file (no exports, imports or code pages); %s\n",
           library.path.c_str(), kind);
  }
  printf("%zu resources:\n", pe.resources.size());
  printf("  %-12s %6s %7s %5s %7s  %s\n", "type", "id", "lang", "cp", "bytes", "content");
  for (const PeResource &r : pe.resources) {
    // The strings behind these c_str() pointers are temporaries that live until the whole printf
    // call is done.
    printf("  %-12s %6s  0x%04X %5u %7u  %s\n", TypeLabel(r.type).c_str(), NameLabel(r.name).c_str(),
           unsigned(r.language), unsigned(r.codePage), unsigned(r.size), Content(library, r).c_str());
  }
  return 0;
}
