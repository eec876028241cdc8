/*
 * Converts a skin's values between three forms: the text of skin.ini, the entries of a SkinIni,
 * and the binary records stored as resources. ParseSkinIni fills entries from text and
 * FormatSkinIni writes them back as text, while SkinValueRecord and SkinValueFromRecord do the
 * same for records. Entry i belongs to kSkinFolderValues[i], whose kind picks the syntax and the
 * record layout in each direction. An entry's `line` carries the parser's state: 0 while the name
 * has not been seen, positive once its value was read, negative when it was given but unusable.
 * Parsing gathers its findings and goes on to the next line, except for a file too large or saved
 * as UTF-16, which it gives up at once.
 */
#include "tools/skinkit/skin_folder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tools/skinkit/library.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/skin_records.h"

namespace {

// The casts matter: isspace is undefined for a negative char, which a UTF-8 byte can be. Text that
// is all white space comes out empty.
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

// Empty parts are kept, so that a stray comma is noticed: "1,,2" gives three parts, the middle one
// empty, and an empty text gives one empty part. ParseNumber then calls an empty part malformed.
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
  // Skips one sign at most. An empty token or a lone sign leaves no digits and is malformed.
  size_t i = token.size() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (i == token.size()) return Number::kMalformed;
  int64_t magnitude = 0;
  bool huge = false;
  for (; i < token.size(); ++i) {
    if (!isdigit((unsigned char)token[i])) return Number::kMalformed;
    magnitude = magnitude * 10 + (token[i] - '0');
    // Capped at 2^40, far beyond 32 bits, so that the next step's multiplication by 10 can't
    // overflow however many digits follow. The loop still runs to the end, so a long number with a
    // letter in it is malformed, not out of range.
    if (magnitude > (int64_t(1) << 40)) huge = true, magnitude = int64_t(1) << 40;
  }
  int64_t v = token[0] == '-' ? -magnitude : magnitude;
  if (huge || v < low || v > high) return Number::kOutOfRange;
  // The cast loses nothing as long as the caller's bounds lie within 32 bits, as ParseValue's do.
  // `value` is left alone on failure.
  value = int32_t(v);
  return Number::kOk;
}

// A skin.ini saved as UTF-16, as a Windows editor's "Unicode" saves it,
// described for its one line; empty for any other text. Without a byte
// order mark it shows as NUL bytes in every other place: skin.ini is
// mostly ASCII, whose high bytes are 0.
std::string Utf16Form(const std::string &text) {
  if (text.compare(0, 2, "\xFF\xFE") == 0) return "UTF-16 (little-endian, with a byte order mark)";
  if (text.compare(0, 2, "\xFE\xFF") == 0) return "UTF-16 (big-endian, with a byte order mark)";
  // zeros[0] counts NUL bytes at even offsets, zeros[1] at odd ones. An ASCII "a" is 61 00 in
  // little-endian order, so NULs at odd offsets mean little-endian.
  size_t zeros[2] = {0, 0};
  for (size_t i = 0; i < text.size(); ++i) zeros[i % 2] += text[i] == 0;
  // One half needs NULs in at least about half its places while the other has few: in 100 bytes,
  // 25 or more on one side and at most 12 on the other. The gap leaves room for some non-ASCII
  // text, and keeps out a file that is NULs throughout.
  for (int odd = 0; odd < 2; ++odd)
    if (text.size() >= 2 && zeros[odd] * 2 >= text.size() / 2 && zeros[1 - odd] * 8 < text.size())
      return std::string("UTF-16 (") + (odd ? "little" : "big") + "-endian, without a byte order mark)";
  return "";
}

// UTF-8 to UTF-16 units, a character past U+FFFF as a surrogate pair;
// false on bytes that are no UTF-8 and on U+0000, which would end the text.
bool Utf16Units(const std::string &text, std::vector<uint16_t> &units) {
  // Units are appended as they are decoded, so after a false return `units` may hold the part
  // before the bad byte.
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    uint32_t code;
    size_t length;
    if (c < 0x80) code = c, length = 1;
    else if ((c & 0xE0) == 0xC0) code = c & 0x1F, length = 2;
    else if ((c & 0xF0) == 0xE0) code = c & 0x0F, length = 3;
    else if ((c & 0xF8) == 0xF0) code = c & 0x07, length = 4;
    else return false;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = (unsigned char)text[i + k];
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
      code = code << 6 | (next & 0x3F);
    }
    // The smallest code that needs each length. A longer form than necessary is refused, so C0 80
    // can't pass for a zero character; surrogate codes are refused too, as UTF-8 has no place for
    // them.
    static const uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) || code == 0) return false;
    if (code >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give D83D, its low ten bits 0x200 give
      // DE00.
      units.push_back(uint16_t(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(uint16_t(code));
    }
    i += length;
  }
  return true;
}

// A credit goes in double quotes when the plain form would lose or
// misread it: spaces at either end, which skin.ini trims, a control
// character, or a quote at the start.
bool NeedsQuotes(const std::string &text) {
  // An empty credit reads back as empty without quotes. Nor does a backslash alone call for them,
  // because ParseValue looks for escapes only in a value that starts with a quote.
  if (text.empty()) return false;
  if (isspace((unsigned char)text.front()) || isspace((unsigned char)text.back()) || text.front() == '"') return true;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The reverse of Unquoted: what this writes has to read back as the same bytes. Escaping line
// breaks also keeps the credit on one line, since ParseSkinIni splits the text into lines first.
std::string Quoted(const std::string &text) {
  std::string out = "\"";
  // Taken as unsigned, so that UTF-8 bytes from 0x80 up are not mistaken for control characters
  // and pass through unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += char(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inside of a quoted credit; empty on success, else what is wrong.
std::string Unquoted(const std::string &quoted, std::string &text) {
  // The length check is for a lone quote, which would otherwise serve as both the opening and the
  // closing one.
  if (quoted.size() < 2 || quoted.back() != '"') return "a quoted credit ends with '\"'";
  text.clear();
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') return "a quote inside the quotes is written \\\"";
    if (c != '\\') {
      text += c;
      continue;
    }
    // The character after the backslash must come before the closing quote. In "a\" the backslash
    // is at 2 of 4 characters, so the quote it would escape is the closing one.
    if (i + 2 >= quoted.size()) return "'\\' at the end of the quotes; a backslash is written \\\\";
    char e = quoted[++i];
    if (e == '"' || e == '\\') text += e;
    else if (e == 'n') text += '\n';
    else if (e == 'r') text += '\r';
    else if (e == 't') text += '\t';
    else if (e == 'u') {
      uint32_t code = 0;
      for (int k = 0; k < 4; ++k) {
        // Digits are looked for only before the closing quote, so a short escape is reported
        // instead of running into it.
        int digit = i + 1 + k < quoted.size() - 1 ? HexDigit(quoted[i + 1 + k]) : -1;
        if (digit < 0) return "\\u takes four hexadecimal digits";
        code = code << 4 | uint32_t(digit);
      }
      // Leaves `i` on the last digit, for the loop to step past; the digits are then the four
      // characters from i - 3. Surrogate codes are refused one by one, so a character past U+FFFF
      // can't be written as two escapes and has to stand as itself.
      i += 4;
      if (code == 0 || (code >= 0xD800 && code < 0xE000))
        return "\\u" + quoted.substr(i - 3, 4) + " is no character a credit can hold";
      AppendUtf8(text, code);
    } else {
      return "unknown escape \\" + EscapedText(std::string(1, e)) + " (\\\", \\\\, \\n, \\r, \\t and \\uXXXX are known)";
    }
  }
  return "";
}

// Low byte first. The shift is done on the unsigned value, so negative numbers keep their two's
// complement bytes: -2 becomes FE FF FF FF.
void Put32(std::vector<uint8_t> &b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

}  // namespace

// The value's text in skin.ini: "12, 49, 190, 170", "7", "255, 0, 255".
std::string SkinValueText(const SkinFolderValue &value, const SkinIni::Entry &e) {
  // The text has to be one that ParseValue reads back to the same entry. Counts and plain integers
  // share the default case, as both use only the first number.
  switch (value.kind) {
    case SkinValueKind::kRect:
      return std::to_string(e.numbers[0]) + ", " + std::to_string(e.numbers[1]) + ", " +
             std::to_string(e.numbers[2]) + ", " + std::to_string(e.numbers[3]);
    case SkinValueKind::kColour:
      return std::to_string(e.numbers[0]) + ", " + std::to_string(e.numbers[1]) + ", " + std::to_string(e.numbers[2]);
    case SkinValueKind::kText: return NeedsQuotes(e.text) ? Quoted(e.text) : e.text;
    default: return std::to_string(e.numbers[0]);
  }
}

namespace {

// The record counts UTF-16 units, so a character past U+FFFF takes two;
// said in those terms whenever the two counts differ.
std::string CreditTooLong(const std::vector<uint16_t> &units) {
  size_t characters = 0;
  // Counts every unit but the second half of a surrogate pair (DC00 to DFFF), so a pair counts as
  // one character.
  for (uint16_t u : units) characters += (u & 0xFC00) != 0xDC00;
  std::string most = std::to_string(kCreditUnits - 1);
  if (characters == units.size()) return "got " + std::to_string(characters) + " characters, expected at most " + most;
  return "got " + std::to_string(units.size()) + " UTF-16 units (" + std::to_string(characters) +
         " characters, one past U+FFFF counts as two), expected at most " + most;
}

// Reads one value; empty on success, else what is wrong.
std::string ParseValue(const SkinFolderValue &value, const std::string &text, SkinIni::Entry &entry) {
  const int64_t kLow = INT32_MIN, kHigh = INT32_MAX;
  if (value.kind == SkinValueKind::kText) {
    std::string credit = text;
    if (!text.empty() && text[0] == '"') {
      std::string wrong = Unquoted(text, credit);
      if (!wrong.empty()) return wrong;
    }
    std::vector<uint16_t> units;
    if (!Utf16Units(credit, units)) return "not UTF-8 text, or a zero character";
    // One unit of the field is kept for the terminating zero.
    if (units.size() > kCreditUnits - 1) return CreditTooLong(units);
    entry.text = credit;
    return "";
  }
  std::vector<std::string> parts = SplitCommas(text);
  // Counts and integers both take a single number; the zeros that fill up a count's record are
  // SkinValueRecord's business.
  size_t want = value.kind == SkinValueKind::kRect ? 4 : value.kind == SkinValueKind::kColour ? 3 : 1;
  int64_t low = value.kind == SkinValueKind::kColour ? 0 : kLow;
  int64_t high = value.kind == SkinValueKind::kColour ? 255 : kHigh;
  const char *expected = value.kind == SkinValueKind::kRect     ? "four whole numbers (left, top, right, bottom)"
                         : value.kind == SkinValueKind::kColour ? "three whole numbers (red, green, blue)"
                                                                : "one whole number";
  if (parts.size() != want) return std::string(expected) + " expected";
  // Numbers are stored as they are read, so a failure at the third leaves the first two changed.
  // ParseSkinIni marks such an entry with a negative line.
  for (size_t i = 0; i < want; ++i) {
    Number n = ParseNumber(parts[i], low, high, entry.numbers[i]);
    if (n == Number::kMalformed) return "'" + EscapedText(parts[i]) + "' is no whole number; " + expected + " expected";
    // The token is shown without escaping because it can hold only a sign and digits here;
    // anything else was malformed above.
    if (n == Number::kOutOfRange)
      return parts[i] + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
  }
  return "";
}

}  // namespace

void ParseSkinIni(const std::string &text, SkinIni &ini, FindingList &problems) {
  auto problem = [&](Rule rule, int line, const std::string &message, const SkinFolderValue *value) {
    Finding f = value ? ResourceFinding(rule, *value->type, value->id, message) : PlainFinding(rule, message);
    f.file = kSkinIniFile;
    f.line = line;
    problems.push_back(std::move(f));
  };
  if (text.size() > kSkinIniLimit) {
    problem(Rule::kFileRead, 0,
            std::to_string(text.size()) + " bytes, at most " + std::to_string(kSkinIniLimit) + " (1 MB) expected",
            nullptr);
    return;
  }
  std::string utf16 = Utf16Form(text);
  if (!utf16.empty()) {
    // Read as bytes it would give a line per line, none of them saying why.
    problem(Rule::kIniEncoding, 0, "saved as " + utf16 + "; expected UTF-8 or plain ASCII, so save it again in one of those",
            nullptr);
    return;
  }
  int lineNumber = 0;
  // Editors on Windows may begin a UTF-8 file with a byte order mark.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t lineStart = start;
    // Lines end in LF, CR LF or CR alone, as editors on each system write them.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    ini.steps += end - start + 1;
    // CR LF counts as one line end, or each such line would be numbered twice. On a last line
    // without an end, `start` goes past the text and the loop stops.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++lineNumber;
    // Only a whole line can be a comment: in "7 ; note" the rest belongs to the value and makes it
    // malformed.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problem(Rule::kIniLine, lineNumber, "not a 'name = value' line", nullptr);
      continue;
    }
    // Names match in any letter case, which works only while the table's own names are in lower
    // case.
    std::string name = Lower(Trim(line.substr(0, equals)));
    size_t index = 0;
    while (index < kSkinFolderValueCount && name != kSkinFolderValues[index].name) ++index;
    if (index == kSkinFolderValueCount) {
      problem(Rule::kIniLine, lineNumber, "unknown name '" + EscapedText(name) + "'", nullptr);
      continue;
    }
    const SkinFolderValue &value = kSkinFolderValues[index];
    SkinIni::Entry &entry = ini.entries[index];
    // The first line with a name counts, even if its value was unusable: its `line` is then
    // negative, hence the abs in the message.
    if (entry.line) {
      problem(Rule::kIniLine, lineNumber,
              "'" + name + "' given again (first on line " + std::to_string(std::abs(entry.line)) + ")", &value);
      continue;
    }
    // The trimmed value's first character is the first one that is not
    // white space after the line's first '='.
    std::string after = text.substr(lineStart, end - lineStart);
    // Cut at the first '=', so a credit may itself contain one. The untrimmed line is used because
    // the offset below needs the original spacing.
    after = after.substr(after.find('=') + 1);
    entry.given = Trim(after);
    // The value's byte offset in `text`. `after` runs to the end of the line, so it starts at end
    // - after.size(): for "a = 7" at the start of the text that is 5 - 2 = 3, and one space later
    // the 7 is at 4.
    entry.givenAt = end - after.size() + (entry.given.empty() ? 0 : after.find(entry.given));
    std::string wrong = ParseValue(value, entry.given, entry);
    if (!wrong.empty()) {
      problem(value.kind == SkinValueKind::kText ? Rule::kCredit : Rule::kIniValue, lineNumber,
              "'" + name + "': " + wrong, &value);
      entry.line = -lineNumber;  // given, but unusable
      continue;
    }
    entry.line = lineNumber;
  }
  // An unusable value has a negative line and is passed over here, so it is not reported a second
  // time as missing.
  for (size_t i = 0; i < kSkinFolderValueCount; ++i)
    if (!ini.entries[i].line)
      problem(Rule::kIniMissing, 0,
              std::string("'") + kSkinFolderValues[i].name + "' (" + kSkinFolderValues[i].type->ToString() + " " +
                  std::to_string(kSkinFolderValues[i].id) + ") is missing",
              &kSkinFolderValues[i]);
}

namespace {
// `text` as comment lines of at most 78 columns, broken between words.
std::string CommentLines(const std::string &text) {
  // The two columns taken off are for the "; " before each line.
  const size_t kWidth = 78 - 2;
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t space = text.find(' ', start);
    std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
    start = space == std::string::npos ? text.size() : space + 1;
    // The full line is written out before the word that would not fit. A word longer than the
    // width is never cut and gets a line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) out += "; " + line + "\n", line.clear();
    line += (line.empty() ? "" : " ") + word;
  }
  return out + "; " + line + "\n";
}
}  // namespace

// Everything but the values goes out as ';' lines, which ParseSkinIni skips, so the result can be
// read back. Entries are written without a look at their `line`, so the caller must have filled
// them all.
std::string FormatSkinIni(const SkinIni &ini) {
  std::string out =
      "; A note skin: the four images beside this file and the values below.\n"
      "; Make it a skin library with: skintool pack FOLDER -o SKIN.dll\n"
      ";\n";
  for (const SkinFolderImage &image : kSkinFolderImages)
    out += CommentLines(std::string(image.file) + " (RCDATA " + std::to_string(image.id) + "): " + image.what + ".");
  out += ";\n";
  // The texts come from the rules themselves, so the advice in the file can't drift from what the
  // findings say.
  for (Rule rule : {Rule::kNearKeyColour, Rule::kOpaque, Rule::kConverted, Rule::kRectForm})
    out += CommentLines(std::string(RuleOf(rule).text) + ".");
  for (Rule rule : kEveryRectRules.ids)
    if (rule != Rule::kNone) out += CommentLines(std::string(RuleOf(rule).text) + ".");
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    const SkinFolderValue &value = kSkinFolderValues[i];
    std::string id = value.type->ToString() + " " + std::to_string(value.id);
    out += "\n" + CommentLines(*value.comment ? id + ": " + value.comment : id);
    out += std::string(value.name) + " = " + SkinValueText(value, ini.entries[i]) + "\n";
  }
  return out;
}

// Expects an entry that ParseValue or SkinValueFromRecord has accepted; ranges are not checked
// again. Rectangles and counts take 16 bytes, colours and integers 4, and a credit its whole field
// of kCreditUnits units.
std::vector<uint8_t> SkinValueRecord(const SkinFolderValue &value, const SkinIni::Entry &entry) {
  std::vector<uint8_t> record;
  const int32_t *n = entry.numbers;
  switch (value.kind) {
    case SkinValueKind::kRect:
      for (int i = 0; i < 4; ++i) Put32(record, n[i]);
      break;
    case SkinValueKind::kCount:
      // A count has the layout of a rectangle with the number in the first field. The other three
      // must be 0, or SkinValueFromRecord refuses the record.
      for (int32_t v : {n[0], 0, 0, 0}) Put32(record, v);
      break;
    case SkinValueKind::kColour:  // a COLORREF, 0x00BBGGRR
      // 255, 0, 128 becomes 0x008000FF. Each part has to be within 0 to 255, as ParseValue
      // ensures, or it would spill into its neighbour's bits.
      Put32(record, int32_t(uint32_t(n[0]) | uint32_t(n[1]) << 8 | uint32_t(n[2]) << 16));
      break;
    case SkinValueKind::kInteger: Put32(record, n[0]); break;
    case SkinValueKind::kText: {
      std::vector<uint16_t> units;
      Utf16Units(entry.text, units);
      // Pads a short credit with zeros and cuts a long one, so the record has the same size for
      // any text.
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
  // A case that can't read its record breaks out of the switch to the shared "too short" message;
  // the other failures set their own and return. `entry` may be partly changed when the result is
  // false.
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
      // A colour uses only the low three bytes, so a set top byte means the record holds something
      // else.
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
      // Turns the unsigned value back into the signed number that Put32 wrote: 0xFFFFFFFF is -1.
      entry.numbers[0] = int32_t(v);
      return true;
    case SkinValueKind::kText:
      if (!ReadCreditTextExactly(data, size, entry.text, problem)) {
        // The reader's own message is kept, with the resource's type and id put before it as in
        // the other cases.
        problem = subject + ": " + problem;
        return false;
      }
      return true;
  }
  problem = subject + ": " + std::to_string(size) + " bytes, too short";
  return false;
}
