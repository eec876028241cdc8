// The skin's resource set as the host reads it: every type and id exactly
// once, language neutral, and the settings records byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/skin_library.h"

#ifdef _WIN32
#include "platform/pe_image.h"
#include "tools/skintool/file_io.h"
#endif

namespace {

// One entry per type, id and language, so a resource present in two languages appears twice and
// fails the "exactly once" count.
struct Found {
  std::string type;
  DWORD id;
  WORD language;
};

// Integer types become decimal text, so RT_RCDATA reads as "10" and can be compared with the table
// in the same way as a named type such as "DORV_DIM".
std::string TypeText(LPCSTR type) {
  return IS_INTRESOURCE(type) ? std::to_string(ULONG_PTR(type)) : std::string(type);
}

BOOL CALLBACK OnLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param) {
  auto *found = reinterpret_cast<std::vector<Found> *>(param);
  // A resource named by a string gets 0xFFFFFFFF. Integer names fit in 16 bits, so this cannot be
  // mistaken for a real id and matches no row of the table.
  DWORD id = IS_INTRESOURCE(name) ? DWORD(ULONG_PTR(name)) : 0xFFFFFFFFu;
  found->push_back({TypeText(type), id, language});
  // Returning TRUE keeps the enumeration going; FALSE would end it early and leave the list short.
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  EnumResourceLanguagesA(module, type, name, OnLanguage, param);
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR param) {
  EnumResourceNamesA(module, type, OnName, param);
  return TRUE;
}

// Walks types, then names, then languages through the three callbacks. The address of the local
// vector travels as the LONG_PTR parameter down to OnLanguage, which appends to it. The
// enumeration calls return only when they are done, so the vector outlives every use of that
// address.
std::vector<Found> AllResources(HMODULE module) {
  std::vector<Found> found;
  EnumResourceTypesA(module, OnType, LONG_PTR(&found));
  return found;
}

struct Expected {
  const char *type;
  DWORD id;
  DWORD size;  // 0: any size
};

// The id order mixes the types because all of them share one numbering. The 16 byte rows hold four
// 32-bit coordinates.
const Expected kResourceSet[] = {
    {"10", 25000, 0},           {"10", 25001, 0},           {"10", 25002, 0},
    {"DORV_DIM", 25010, 16},    {"DORV_DIM", 25011, 16},    {"DORV_DIM", 25012, 16},
    {"DORV_DIM", 25013, 16},    {"DORV_DIM", 25014, 16},    {"DORV_DIM", 25015, 16},
    {"SKN_MASK", 25016, 4},     {"10", 25017, 0},           {"DORV_DIM", 25018, 16},
    {"DORV_DIM", 25019, 16},    {"SKN_INFO", 25020, 256},   {"SKN_VERT_TBR", 25021, 4},
    {"DORV_DIM", 25022, 16},    {"DORV_DIM", 25023, 16},    {"DORV_DIM", 25024, 16},
    {"DORV_DIM", 25025, 16},
};

class SkinResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module, nullptr); }

  // The record's bytes as the host reads them, by type name and id.
  std::vector<BYTE> Record(const char *type, DWORD id) {
    HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    // A missing record gives an empty vector, so the caller's size or content check fails instead
    // of a null pointer being read.
    if (!r) return {};
    const BYTE *data = static_cast<const BYTE *>(LockResource(LoadResource(module, r)));
    // Copies the bytes out; resource memory belongs to the module and is not freed here.
    return std::vector<BYTE>(data, data + SizeofResource(module, r));
  }

  HMODULE module = TheSkinLibrary().module;
};

TEST_F(SkinResources, HoldsExactlyTheSetEachOnceAndNeutral) {
  std::vector<Found> found = AllResources(module);
  // With every row below found exactly once, an equal total leaves no room for a resource outside
  // the table.
  EXPECT_EQ(found.size(), std::size(kResourceSet));
  for (const Expected &e : kResourceSet) {
    long count = std::count_if(found.begin(), found.end(), [&](const Found &f) {
      return f.type == e.type && f.id == e.id;
    });
    EXPECT_EQ(count, 1) << e.type << " " << e.id;
    if (e.size) {
      EXPECT_EQ(Record(e.type, e.id).size(), e.size) << e.id;
    }
  }
  for (const Found &f : found) {
    EXPECT_EQ(f.language, 0) << f.type << " " << f.id;
    // One numbering for all types: no id under two types.
    long sameId = std::count_if(found.begin(), found.end(),
                                [&](const Found &g) { return g.id == f.id; });
    // The count includes f itself, so 1 means that no other entry has this id.
    EXPECT_EQ(sameId, 1) << f.id;
  }
}

TEST_F(SkinResources, NoMarksCountRecord) {
  for (DWORD id = 24990; id <= 25030; ++id)
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(id), "DORV_MARKS_COUNT"), nullptr);
}

TEST_F(SkinResources, KeyColourAndToolbarRecords) {
  // Read as a little-endian DWORD these bytes are 0x00FF00FF: red 255, green 0, blue 255.
  EXPECT_EQ(Record("SKN_MASK", 25016), (std::vector<BYTE>{0xFF, 0x00, 0xFF, 0x00}));
  EXPECT_EQ(Record("SKN_VERT_TBR", 25021), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(SkinResources, CreditIsZeroTerminatedAndNamesTheYear) {
  std::vector<BYTE> info = Record("SKN_INFO", 25020);
  ASSERT_EQ(info.size(), 256u);
  std::string text;
  size_t unit = 0;
  // 256 bytes hold 128 UTF-16 units, terminator included.
  for (; unit < 128; ++unit) {
    // Low byte first; the shift binds tighter than the |, so 0x42 0x00 gives 0x0042, 'B'.
    WORD c = WORD(info[2 * unit] | info[2 * unit + 1] << 8);
    if (c == 0) break;
    ASSERT_LT(c, 0x80) << "plain ASCII credit";
    text.push_back(char(c));
  }
  // unit reaches 128 only when the loop ran out without meeting a zero.
  ASSERT_LT(unit, 128u) << "terminated within the field";
  EXPECT_NE(text.find("2026"), std::string::npos) << text;
  EXPECT_NE(text.find("Brevane"), std::string::npos) << text;
  // Starts at the terminator itself, so everything after the text must be zero: a credit of 24
  // characters is checked from byte 48 on.
  for (size_t i = 2 * unit; i < 256; ++i) EXPECT_EQ(info[i], 0) << i;
}

#ifdef _WIN32
// The built DLL file itself, as a loader and the host see it.
class SkinDllImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parses the file from disk, independently of the copy the loader has mapped for the other
    // tests.
    ASSERT_TRUE(ReadWholeFile(BesideTestProgram("brevane.dll"), bytes));
    image = ParsePeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(image.valid) << image.error;
  }
  std::vector<uint8_t> bytes;
  PeImage image;
};

TEST_F(SkinDllImage, ExportsExactlyTheThreeByNameAndOrdinal) {
  EXPECT_EQ(image.exportDllName, "brevane.dll");
  // Fatal, because the lines below index three entries.
  ASSERT_EQ(image.exports.size(), 3u);
  EXPECT_EQ(image.exports[0].ordinal, 1u);
  EXPECT_EQ(image.exports[0].name, "GetMarksCount");
  EXPECT_EQ(image.exports[1].ordinal, 2u);
  EXPECT_EQ(image.exports[1].name, "GetPNGSkin");
  EXPECT_EQ(image.exports[2].ordinal, 3u);
  EXPECT_EQ(image.exports[2].name, "GetRectangle");
}

TEST_F(SkinDllImage, ImportsOnlyKernelUserAndGdi) {
  // Taken by value, so upper-casing changes a copy and not the parsed image. The case of a DLL
  // name in an import table carries no meaning.
  for (std::string dll : image.importedDlls) {
    std::transform(dll.begin(), dll.end(), dll.begin(), ::toupper);
    EXPECT_TRUE(dll == "KERNEL32.DLL" || dll == "USER32.DLL" || dll == "GDI32.DLL") << dll;
  }
}

TEST_F(SkinDllImage, EveryResourceNeutralWithCodePage1252) {
  EXPECT_EQ(image.resources.size(), std::size(kResourceSet));
  for (const PeResource &r : image.resources) {
    EXPECT_EQ(r.language, 0) << r.name.ToString();
    EXPECT_EQ(r.codePage, 1252u) << r.name.ToString();
  }
}

TEST_F(SkinDllImage, ExportsReachableByOrdinalAsByName) {
  HMODULE module = TheSkinLibrary().module;
  const char *names[3] = {"GetMarksCount", "GetPNGSkin", "GetRectangle"};
  for (int ordinal = 1; ordinal <= 3; ++ordinal) {
    // GetProcAddress takes a value with a zero high word as an ordinal, not as a pointer to a
    // name.
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    // Without this check two failed lookups would compare equal below and pass.
    EXPECT_NE(byOrdinal, nullptr);
    EXPECT_EQ(byOrdinal, GetProcAddress(module, names[ordinal - 1]));
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(4)), nullptr);
}
#endif

}  // namespace
