// skin.ini as pack reads it and unpack writes it: a credit of any text the
// record can hold comes back byte for byte, what the record cannot hold is
// refused with the line it is on, and the file's form (line ends, size)
// does not change what is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/skin_folder.h"

namespace {

const size_t kCreditIndex = 12;
const size_t kRecordBytes = 256;

// Every value given, the numbers differing from value to value and some
// negative, as unpack writes them.
SkinIni SomeValues() {
  SkinIni ini;
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    ini.entries[i].line = int(i) + 1;
    for (int k = 0; k < 4; ++k) ini.entries[i].numbers[k] = int32_t(i) * 10 + k - 20;
  }
  ini.entries[11].numbers[0] = 7;  // icon count
  ini.entries[13].numbers[0] = 255, ini.entries[13].numbers[1] = 0, ini.entries[13].numbers[2] = 255;
  ini.entries[kCreditIndex].text = "plain";
  return ini;
}

const std::string kValues = FormatSkinIni(SomeValues());

// The number of the line that begins with `start`; 0 when none does.
int LineOf(const std::string &text, const std::string &start) {
  int line = 1;
  for (size_t at = 0; at < text.size(); ++line) {
    if (text.compare(at, start.size(), start) == 0) return line;
    at = text.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }
  return 0;
}

std::vector<std::string> Lines(const FindingList &findings) {
  std::vector<std::string> lines;
  for (const Finding &f : findings) lines.push_back(FindingText(f));
  return lines;
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += "\n  " + l;
  return text;
}

std::string Joined(const FindingList &findings) {
  std::string text;
  for (const Finding &f : findings) text += "\n  " + FindingText(f);
  return text;
}

// A credit record as the host reads it: UTF-16LE units, zeros after.
std::vector<uint8_t> CreditRecord(const std::vector<uint16_t> &units) {
  std::vector<uint8_t> record(kRecordBytes, 0);
  for (size_t i = 0; i < units.size(); ++i)
    record[2 * i] = uint8_t(units[i]), record[2 * i + 1] = uint8_t(units[i] >> 8);
  return record;
}

std::vector<uint16_t> Units(const char *ascii) {
  std::vector<uint16_t> units;
  for (const char *p = ascii; *p; ++p) units.push_back(uint8_t(*p));
  return units;
}

std::vector<uint16_t> Concat(std::vector<uint16_t> a, const std::vector<uint16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Record -> skin.ini -> record, with every other value as the skin has it.
TEST(SkinIni, AwkwardCreditsComeBackByteForByte) {
  const struct {
    const char *name;
    std::vector<uint16_t> units;
  } cases[] = {
      {"plain", Units("Brevane note skin, 2026")},
      {"empty", {}},
      {"leading and trailing spaces", Units("  spaced  ")},
      {"a tab at the end", Units("tab\t")},
      {"a line break that could inject a line", Units("one\nkey colour = 0, 0, 0")},
      {"CR LF and a lone CR", Units("a\r\nb\rc")},
      {"other control characters", Units("bell\x07 escape\x1B del\x7F")},
      {"quotes and backslashes", Units("\"quoted\" \\ back\\slash\\")},
      {"a quote alone", Units("\"")},
      {"what looks like an escape", Units("\\n \\u0041")},
      {"characters past U+FFFF (two emoji)", {0xD83D, 0xDE00, ' ', 0xD834, 0xDD1E}},
      {"accents, the euro sign", {0xE9, 0x20AC, 0xFFFD, 0xFEFF}},
      {"127 units, the most that fit", std::vector<uint16_t>(127, 'x')},
      {"a pair at the very end", Concat(std::vector<uint16_t>(125, 'y'), {0xDBFF, 0xDFFF})},
  };
  const SkinFolderValue &credit = kSkinFolderValues[kCreditIndex];
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> record = CreditRecord(c.units);
    SkinIni ini;
    FindingList problems;
    ParseSkinIni(kValues, ini, problems);
    ASSERT_TRUE(problems.empty()) << Joined(problems) << "\n" << kValues;
    std::string problem;
    ASSERT_TRUE(SkinValueFromRecord(credit, record.data(), record.size(), ini.entries[kCreditIndex], problem))
        << problem;

    std::string text = FormatSkinIni(ini);
    SkinIni again;
    ParseSkinIni(text, again, problems);
    ASSERT_TRUE(problems.empty()) << Joined(problems) << "\n" << text;
    EXPECT_EQ(SkinValueRecord(credit, again.entries[kCreditIndex]), record) << text;
    // The values around it are read as they were written.
    for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
      if (i == kCreditIndex) continue;
      EXPECT_EQ(SkinValueRecord(kSkinFolderValues[i], again.entries[i]),
                SkinValueRecord(kSkinFolderValues[i], ini.entries[i]))
          << kSkinFolderValues[i].name;
    }
  }
}

// What the record cannot hold, or skin.ini cannot say, is refused at the
// line that gives it.
TEST(SkinIni, RefusesCreditsTheRecordCannotHold) {
  const struct {
    std::string value;
    std::string expected;
  } table[] = {
      {std::string(128, 'x'), "'credit': got 128 characters, expected at most 127"},
      // 126 plus one character that takes two units.
      {std::string(126, 'x') + "\xF0\x9F\x98\x80",
       "'credit': got 128 UTF-16 units (127 characters, one past U+FFFF counts as two), expected at most 127"},
      {"\"unterminated", "'credit': a quoted credit ends with '\"'"},
      {"\"a \" inside\"", "'credit': a quote inside the quotes is written \\\""},
      {"\"trailing \\\"", "'credit': '\\' at the end of the quotes"},
      {"\"\\q\"", "'credit': unknown escape \\q"},
      {"\"\\u12\"", "'credit': \\u takes four hexadecimal digits"},
      {"\"\\u0000\"", "'credit': \\u0000 is no character a credit can hold"},
      {"\"\\uD83D\\uDE00\"", "'credit': \\uD83D is no character a credit can hold"},
      {"caf\xE9", "'credit': not UTF-8 text"},
      {"\xED\xA0\x80 surrogate", "'credit': not UTF-8 text"},
      {"\xC0\xAF overlong", "'credit': not UTF-8 text"},
      {"\xF4\x90\x80\x80 past U+10FFFF", "'credit': not UTF-8 text"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.value);
    std::string text = kValues;
    text.replace(text.find("credit = plain"), 14, "credit = " + c.value);
    SkinIni ini;
    FindingList problems;
    ParseSkinIni(text, ini, problems);
    ASSERT_EQ(problems.Total(), 1u) << Joined(problems);
    std::string where = "skin.ini:" + std::to_string(LineOf(text, "credit = ")) + ": ";
    EXPECT_EQ(FindingText(problems.shown[0]).rfind(where + c.expected, 0), 0u) << FindingText(problems.shown[0]);
  }
}

// A credit the host could show but UTF-8 cannot carry stops unpack.
TEST(SkinIni, RecordsSkinIniCannotSayAreRefused) {
  const struct {
    const char *name;
    std::vector<uint8_t> record;
    const char *expected;
  } cases[] = {
      {"an unpaired high surrogate", CreditRecord({'a', 0xD800, 'b'}), "unpaired surrogate"},
      {"a low surrogate first", CreditRecord({0xDC00, 0xD800}), "unpaired surrogate"},
      {"no terminator", std::vector<uint8_t>(kRecordBytes, 'A'), "no terminating zero"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SkinIni::Entry entry;
    std::string problem;
    EXPECT_FALSE(SkinValueFromRecord(kSkinFolderValues[kCreditIndex], c.record.data(), c.record.size(), entry,
                                     problem));
    EXPECT_NE(problem.find(std::string("SKN_INFO 25020: ") + "the credit text"), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

TEST(SkinIni, LineEndsOfEverySystemReadTheSame) {
  for (const char *ending : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(ending)));
    std::string text;
    for (char c : kValues) text += c == '\n' ? std::string(ending) : std::string(1, c);
    text += std::string("pin = 1, 2, 3, 4") + ending;
    SkinIni ini;
    FindingList problems;
    ParseSkinIni(text, ini, problems);
    ASSERT_EQ(problems.Total(), 1u) << Joined(problems);
    int last = int(std::count(kValues.begin(), kValues.end(), '\n')) + 1;
    EXPECT_EQ(FindingText(problems.shown[0]), "skin.ini:" + std::to_string(last) + ": 'pin' given again (first on line " +
                               std::to_string(LineOf(kValues, "pin = ")) + ")");
    EXPECT_EQ(ini.entries[1].numbers[1], -9);
    EXPECT_EQ(ini.entries[14].line, LineOf(kValues, "vertical toolbar = "));
  }
}

TEST(SkinIni, AValueGivenAgainAfterABadOneNamesItsLine) {
  std::string text = kValues;
  text.replace(text.find("pin = -10"), 9, "pin = 12x");
  text += "pin = 1, 2, 3, 4\n";
  SkinIni ini;
  FindingList problems;
  ParseSkinIni(text, ini, problems);
  ASSERT_EQ(problems.Total(), 2u) << Joined(problems);
  EXPECT_EQ(FindingText(problems.shown[1]), "skin.ini:" + std::to_string(LineOf(text, "pin = 1,")) +
                             ": 'pin' given again (first on line " + std::to_string(LineOf(text, "pin = 12x")) + ")");
}

TEST(SkinIni, AFileOverOneMegabyteIsRefusedInOneLine) {
  std::string text = kValues;
  text += std::string((size_t(1) << 20) - text.size(), ';');  // a comment line
  SkinIni ini;
  FindingList problems;
  ParseSkinIni(text, ini, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);  // exactly 1 MB is read

  text += "\n";
  SkinIni over;
  ParseSkinIni(text, over, problems);
  ASSERT_EQ(problems.Total(), 1u) << Joined(problems);
  EXPECT_EQ(FindingText(problems.shown[0]), "skin.ini: 1048577 bytes, at most 1048576 (1 MB) expected");
}

// As a Windows editor's "Unicode" saves it, and the same without the byte
// order mark: one line naming the encoding, not a line per line.
TEST(SkinIni, AFileSavedAsUtf16IsNamedInOneLine) {
  auto utf16 = [](const std::string &ascii, bool littleEndian, bool mark) {
    std::string out;
    if (mark) out += littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const struct {
    std::string text;
    const char *encoding;
  } cases[] = {
      {utf16(kValues, true, true), "UTF-16 (little-endian, with a byte order mark)"},
      {utf16(kValues, false, true), "UTF-16 (big-endian, with a byte order mark)"},
      {utf16(kValues, true, false), "UTF-16 (little-endian, without a byte order mark)"},
      {utf16(kValues, false, false), "UTF-16 (big-endian, without a byte order mark)"},
      {utf16("a", true, true), "UTF-16 (little-endian, with a byte order mark)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.encoding);
    SkinIni ini;
    FindingList findings;
    ParseSkinIni(c.text, ini, findings);
    std::vector<std::string> problems = Lines(findings);
    EXPECT_EQ(problems, std::vector<std::string>{std::string("skin.ini: saved as ") + c.encoding +
                                                 "; expected UTF-8 or plain ASCII, so save it again in one of those"});
  }
  // A NUL or two in a UTF-8 file do not make it UTF-16: their lines say
  // what is wrong with them.
  std::string text = kValues + std::string("\0\0\n", 3);
  SkinIni ini;
  FindingList findings;
  ParseSkinIni(text, ini, findings);
  std::vector<std::string> problems = Lines(findings);
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_EQ(problems[0], "skin.ini:" + std::to_string(LineOf(text, std::string("\0", 1))) +
                             ": not a 'name = value' line");
}

// A NUL or a control character in what a line quotes would cut the
// printed line or reach the terminal: each is shown as an escape.
TEST(SkinIni, OutsideBytesInAProblemAreShownEscapedAndWhole) {
  const struct {
    std::string line;
    std::string expected;  // after "skin.ini:N: "
  } cases[] = {
      {std::string("pi\0n = 1, 2, 3, 4", 17), "unknown name 'pi\\x00n'"},
      {"text \x1B[2J = 1", "unknown name 'text \\x1B[2j'"},
      {"a\\b \xC3\xA9 \xFF = 1", "unknown name 'a\\\\b \xC3\xA9 \\xFF'"},
      {std::string("icon count = 7\0 8", 17), "'icon count': '7\\x00 8' is no whole number; one whole number expected"},
      {std::string("credit = \"\\\0\"", 13), "'credit': unknown escape \\\\x00 ("},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    std::string text = kValues;
    size_t at = text.find(c.line.substr(0, c.line.find(" = ") + 3));  // the line it takes the place of
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    text += c.line + "\n";
    SkinIni ini;
    FindingList findings;
    ParseSkinIni(text, ini, findings);
    std::vector<std::string> problems = Lines(findings);
    std::string where = "skin.ini:" + std::to_string(LineOf(text, c.line)) + ": ";
    bool found = false;
    for (const std::string &p : problems) found = found || p.rfind(where + c.expected, 0) == 0;
    EXPECT_TRUE(found) << Joined(problems);
    for (const std::string &p : problems)
      for (unsigned char ch : p) EXPECT_GE(ch, 0x20) << p;
  }
}

// Each limit of a value at its boundary and one past it: the 32 bits of a
// rectangle, the byte of a colour channel, the hexadecimal digits and the
// characters of \u. Taken: the record holds `units` (the credit) or the
// numbers as given.
TEST(SkinIni, EachLimitOfAValueTakesItsBoundaryAndRefusesOnePast) {
  const struct {
    std::string line;
    std::string refused;  // after "skin.ini:N: "; empty: taken
    std::vector<uint16_t> units;
  } cases[] = {
      {"text area = -2147483648, 0, 2147483647, 1", "", {}},
      {"text area = -2147483649, 0, 1, 1", "'text area': -2147483649 is out of range (-2147483648 to 2147483647)", {}},
      {"text area = 0, 0, 2147483648, 1", "'text area': 2147483648 is out of range (-2147483648 to 2147483647)", {}},
      {"key colour = 0, 255, 0", "", {}},
      {"key colour = -1, 0, 255", "'key colour': -1 is out of range (0 to 255)", {}},
      {"key colour = 255, 0, 256", "'key colour': 256 is out of range (0 to 255)", {}},
      {"credit = \"\\u0001\"", "", {0x0001}},
      {"credit = \"\\u0000\"", "'credit': \\u0000 is no character a credit can hold", {}},
      {"credit = \"\\uD7FF\"", "", {0xD7FF}},
      {"credit = \"\\uD800\"", "'credit': \\uD800 is no character a credit can hold", {}},
      {"credit = \"\\uDFFF\"", "'credit': \\uDFFF is no character a credit can hold", {}},
      {"credit = \"\\uE000\"", "", {0xE000}},
      {"credit = \"\\uFFFF\"", "", {0xFFFF}},
      {"credit = \"\\u0090\\uaAfF\"", "", {0x0090, 0xAAFF}},
      {"credit = \"\\u009:\"", "'credit': \\u takes four hexadecimal digits", {}},
      {"credit = \"\\u00/0\"", "'credit': \\u takes four hexadecimal digits", {}},
      {"credit = \"\\u00G0\"", "'credit': \\u takes four hexadecimal digits", {}},
      {"credit = \"\\u00g0\"", "'credit': \\u takes four hexadecimal digits", {}},
      {"credit = \"\\u00@0\"", "'credit': \\u takes four hexadecimal digits", {}},
      {"credit = \"\\u00`0\"", "'credit': \\u takes four hexadecimal digits", {}},
      // 127 units with escapes, each \n one unit; then 128.
      {"credit = \"" + std::string(125, 'x') + "\\n\\t\"", "", Concat(std::vector<uint16_t>(125, 'x'), {'\n', '\t'})},
      {"credit = \"" + std::string(126, 'x') + "\\n\\t\"", "'credit': got 128 characters, expected at most 127", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    std::string name = c.line.substr(0, c.line.find(" = "));
    std::string text = kValues;
    size_t at = text.find("\n" + name + " = ") + 1;
    text.replace(at, text.find('\n', at) - at, c.line);
    SkinIni ini;
    FindingList findings;
    ParseSkinIni(text, ini, findings);
    std::vector<std::string> problems = Lines(findings);
    size_t index = 0;
    while (kSkinFolderValues[index].name != name) ++index;
    if (!c.refused.empty()) {
      ASSERT_EQ(problems.size(), 1u) << Joined(problems);
      EXPECT_EQ(problems[0], "skin.ini:" + std::to_string(LineOf(text, c.line)) + ": " + c.refused);
      continue;
    }
    ASSERT_TRUE(problems.empty()) << Joined(problems);
    if (index == kCreditIndex) {
      std::vector<uint16_t> units = c.units;
      units.resize(kRecordBytes / 2, 0);
      EXPECT_EQ(SkinValueRecord(kSkinFolderValues[index], ini.entries[index]), CreditRecord(units));
      continue;
    }
    // The numbers as written, back through the record's format.
    std::string written = FormatSkinIni(ini);
    EXPECT_NE(written.find("\n" + c.line + "\n"), std::string::npos) << written;
  }
}

}  // namespace
