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

}  // namespace
