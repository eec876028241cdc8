#include "tools/skinkit/skin_folder.h"

#include <cctype>
#include <cstdio>

#include "tools/skinkit/library.h"
#include "tools/skinkit/skin_records.h"

const SkinFolderImage kSkinFolderImages[4] = {
    {25000, "note.png", "the note paper, 200 x 200, RGB", 3},
    {25001, "icons.png", "seven 16 x 16 icons side by side, RGBA", 4},
    {25002, "glyphs.png", "two glyphs in 13 x 12 cells, column 0 of each key colour, RGB", 3},
    {25017, "buttons.png", "twelve 12 x 12 buttons, only their corners key colour, RGBA", 4},
};

const SkinFolderValue kSkinFolderValues[kSkinFolderValueCount] = {
    {"text area", &kTypeDim, 25010, SkinValueKind::kRect, "the text area, wholly on the paper, below the cells"},
    {"pin", &kTypeDim, 25011, SkinValueKind::kRect, "round the drawing pin; it may start above the image"},
    {"cell 1", &kTypeDim, 25012, SkinValueKind::kRect, "the row of seven cells on the paper, left of the pin"},
    {"cell 2", &kTypeDim, 25013, SkinValueKind::kRect, "each cell the icons' width (16) right of the one before"},
    {"cell 3", &kTypeDim, 25014, SkinValueKind::kRect, ""},
    {"cell 4", &kTypeDim, 25015, SkinValueKind::kRect, ""},
    {"cell 5", &kTypeDim, 25023, SkinValueKind::kRect, ""},
    {"cell 6", &kTypeDim, 25024, SkinValueKind::kRect, ""},
    {"cell 7", &kTypeDim, 25025, SkinValueKind::kRect, ""},
    {"button strip", &kTypeDim, 25018, SkinValueKind::kRect,
     "along the bottom edge, one pixel round buttons.png, partly over the torn edge"},
    {"glyph area", &kTypeDim, 25019, SkinValueKind::kRect, "the size of glyphs.png, on the paper, right of the pin"},
    {"icon count", &kTypeDim, 25022, SkinValueKind::kCount, "the number of icons and of cells; not a rectangle"},
    {"credit", &kTypeInfo, 25020, SkinValueKind::kText, "the credit line, at most 127 characters"},
    {"key colour", &kTypeMask, 25016, SkinValueKind::kColour, "red, green, blue; what shows through"},
    {"vertical toolbar", &kTypeVertTbr, 25021, SkinValueKind::kInteger, "0: the toolbar lies horizontal"},
};

namespace {

const size_t kCreditUnits = 128;

std::string Trim(const std::string &s) {
  size_t begin = 0, end = s.size();
  while (begin < end && isspace((unsigned char)s[begin])) ++begin;
  while (end > begin && isspace((unsigned char)s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string Lower(std::string s) {
  for (char &c : s) c = char(tolower((unsigned char)c));
  return s;
}

std::vector<std::string> SplitCommas(const std::string &s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    parts.push_back(Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

enum class Number { kOk, kMalformed, kOutOfRange };

// A decimal number with an optional sign, within [low, high].
Number ParseNumber(const std::string &token, int64_t low, int64_t high, int32_t &value) {
  size_t i = token.size() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (i == token.size()) return Number::kMalformed;
  int64_t magnitude = 0;
  bool huge = false;
  for (; i < token.size(); ++i) {
    if (!isdigit((unsigned char)token[i])) return Number::kMalformed;
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > (int64_t(1) << 40)) huge = true, magnitude = int64_t(1) << 40;
  }
  int64_t v = token[0] == '-' ? -magnitude : magnitude;
  if (huge || v < low || v > high) return Number::kOutOfRange;
  value = int32_t(v);
  return Number::kOk;
}

// UTF-8 to UTF-16 units; false on bytes that are no UTF-8 or characters
// beyond U+FFFF, which a credit line has no use for.
bool Utf16Units(const std::string &text, std::vector<uint16_t> &units) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    uint32_t code;
    size_t length;
    if (c < 0x80) code = c, length = 1;
    else if ((c & 0xE0) == 0xC0) code = c & 0x1F, length = 2;
    else if ((c & 0xF0) == 0xE0) code = c & 0x0F, length = 3;
    else return false;
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = (unsigned char)text[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (code >= 0xD800 && code < 0xE000) ||
        code == 0)
      return false;
    units.push_back(uint16_t(code));
    i += length;
  }
  return true;
}

void Put32(std::vector<uint8_t> &b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// The value's text in skin.ini: "12, 49, 190, 170", "7", "255, 0, 255".
std::string ValueText(const SkinFolderValue &value, const SkinIni::Entry &e) {
  switch (value.kind) {
    case SkinValueKind::kRect:
      return std::to_string(e.numbers[0]) + ", " + std::to_string(e.numbers[1]) + ", " +
             std::to_string(e.numbers[2]) + ", " + std::to_string(e.numbers[3]);
    case SkinValueKind::kColour:
      return std::to_string(e.numbers[0]) + ", " + std::to_string(e.numbers[1]) + ", " + std::to_string(e.numbers[2]);
    case SkinValueKind::kText: return e.text;
    default: return std::to_string(e.numbers[0]);
  }
}

// Reads one value; empty on success, else what is wrong.
std::string ParseValue(const SkinFolderValue &value, const std::string &text, SkinIni::Entry &entry) {
  const int64_t kLow = INT32_MIN, kHigh = INT32_MAX;
  if (value.kind == SkinValueKind::kText) {
    std::vector<uint16_t> units;
    if (!Utf16Units(text, units)) return "not UTF-8 text of characters up to U+FFFF";
    if (units.size() > kCreditUnits - 1)
      return std::to_string(units.size()) + " characters, at most " + std::to_string(kCreditUnits - 1) + " fit";
    entry.text = text;
    return "";
  }
  std::vector<std::string> parts = SplitCommas(text);
  size_t want = value.kind == SkinValueKind::kRect ? 4 : value.kind == SkinValueKind::kColour ? 3 : 1;
  int64_t low = value.kind == SkinValueKind::kColour ? 0 : kLow;
  int64_t high = value.kind == SkinValueKind::kColour ? 255 : kHigh;
  const char *expected = value.kind == SkinValueKind::kRect     ? "four whole numbers (left, top, right, bottom)"
                         : value.kind == SkinValueKind::kColour ? "three whole numbers (red, green, blue)"
                                                                : "one whole number";
  if (parts.size() != want) return std::string(expected) + " expected";
  for (size_t i = 0; i < want; ++i) {
    Number n = ParseNumber(parts[i], low, high, entry.numbers[i]);
    if (n == Number::kMalformed) return "'" + parts[i] + "' is no whole number; " + expected + " expected";
    if (n == Number::kOutOfRange)
      return parts[i] + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
  }
  return "";
}

}  // namespace

void ParseSkinIni(const std::string &text, SkinIni &ini, std::vector<std::string> &problems) {
  int lineNumber = 0;
  // Editors on Windows may begin a UTF-8 file with a byte order mark.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    std::string where = "skin.ini:" + std::to_string(lineNumber) + ": ";
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problems.push_back(where + "not a 'name = value' line");
      continue;
    }
    std::string name = Lower(Trim(line.substr(0, equals)));
    size_t index = 0;
    while (index < kSkinFolderValueCount && name != kSkinFolderValues[index].name) ++index;
    if (index == kSkinFolderValueCount) {
      problems.push_back(where + "unknown name '" + name + "'");
      continue;
    }
    const SkinFolderValue &value = kSkinFolderValues[index];
    SkinIni::Entry &entry = ini.entries[index];
    if (entry.line) {
      problems.push_back(where + "'" + name + "' given again (first on line " + std::to_string(entry.line) + ")");
      continue;
    }
    std::string wrong = ParseValue(value, Trim(line.substr(equals + 1)), entry);
    if (!wrong.empty()) {
      problems.push_back(where + "'" + name + "': " + wrong);
      entry.line = -lineNumber;  // given, but unusable
      continue;
    }
    entry.line = lineNumber;
  }
  for (size_t i = 0; i < kSkinFolderValueCount; ++i)
    if (!ini.entries[i].line)
      problems.push_back(std::string("skin.ini: '") + kSkinFolderValues[i].name + "' (" +
                         kSkinFolderValues[i].type->ToString() + " " + std::to_string(kSkinFolderValues[i].id) +
                         ") is missing");
}

std::string FormatSkinIni(const SkinIni &ini) {
  std::string out =
      "; A note skin: the four images beside this file and the values below.\n"
      "; Make it a skin library with: skintool pack FOLDER -o SKIN.dll\n"
      ";\n";
  for (const SkinFolderImage &image : kSkinFolderImages)
    out += ";   " + std::string(image.file) + " (RCDATA " + std::to_string(image.id) + "): " + image.what + "\n";
  out +=
      "; Paint what shows through in exactly the key colour; keep every other\n"
      "; colour at least 64 away from it in some channel, and alpha at 255.\n"
      "; Rectangles are left, top, right, bottom in pixels of note.png, from\n"
      "; its top-left corner; right and bottom are exclusive.\n";
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    out += "\n; " + value.type->ToString() + " " + std::to_string(value.id);
    if (*value.comment) out += ": " + std::string(value.comment);
    out += "\n" + std::string(value.name) + " = " + ValueText(value, ini.entries[i]) + "\n";
  }
  return out;
}

std::vector<uint8_t> SkinValueRecord(const SkinFolderValue &value, const SkinIni::Entry &entry) {
  std::vector<uint8_t> record;
  const int32_t *n = entry.numbers;
  switch (value.kind) {
    case SkinValueKind::kRect:
      for (int i = 0; i < 4; ++i) Put32(record, n[i]);
      break;
    case SkinValueKind::kCount:
      for (int32_t v : {n[0], 0, 0, 0}) Put32(record, v);
      break;
    case SkinValueKind::kColour:  // a COLORREF, 0x00BBGGRR
      Put32(record, int32_t(uint32_t(n[0]) | uint32_t(n[1]) << 8 | uint32_t(n[2]) << 16));
      break;
    case SkinValueKind::kInteger: Put32(record, n[0]); break;
    case SkinValueKind::kText: {
      std::vector<uint16_t> units;
      Utf16Units(entry.text, units);
      units.resize(kCreditUnits, 0);
      units.back() = 0;  // zero-terminated within the field, whatever was given
      for (uint16_t u : units) record.push_back(uint8_t(u)), record.push_back(uint8_t(u >> 8));
      break;
    }
  }
  return record;
}

bool SkinValueFromRecord(const SkinFolderValue &value, const uint8_t *data, size_t size, SkinIni::Entry &entry,
                         std::string &problem) {
  std::string subject = value.type->ToString() + " " + std::to_string(value.id);
  RECT r;
  uint32_t v;
  switch (value.kind) {
    case SkinValueKind::kRect:
    case SkinValueKind::kCount:
      if (!ReadRectRecord(data, size, r)) break;
      entry.numbers[0] = r.left, entry.numbers[1] = r.top, entry.numbers[2] = r.right, entry.numbers[3] = r.bottom;
      if (value.kind == SkinValueKind::kCount && (r.top || r.right || r.bottom)) {
        problem = subject + ": " + RectText(r) + " is no count (the last three fields must be 0)";
        return false;
      }
      return true;
    case SkinValueKind::kColour:
      if (!ReadU32Record(data, size, v)) break;
      if (v >> 24) {
        char text[64];
        snprintf(text, sizeof text, ": 0x%08X is no COLORREF", unsigned(v));
        problem = subject + text;
        return false;
      }
      entry.numbers[0] = int32_t(v & 0xFF), entry.numbers[1] = int32_t(v >> 8 & 0xFF),
      entry.numbers[2] = int32_t(v >> 16 & 0xFF);
      return true;
    case SkinValueKind::kInteger:
      if (!ReadU32Record(data, size, v)) break;
      entry.numbers[0] = int32_t(v);
      return true;
    case SkinValueKind::kText: {
      bool terminated;
      entry.text = ReadCreditText(data, size, terminated);
      if (!terminated) {
        problem = subject + ": the credit text has no terminating zero";
        return false;
      }
      return true;
    }
  }
  problem = subject + ": " + std::to_string(size) + " bytes, too short";
  return false;
}
