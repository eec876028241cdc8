// skintool over our two libraries and over broken copies of them: check
// passes on the real ones and names each planted fault; preview and sheet
// write PNGs whose pixels are those of the bitmaps they came from.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "platform/pe_image.h"
#include "platform/pe_write.h"
#include "platform/res_file.h"
#include "tests/support/png_builder.h"
#include "tests/support/skin_library.h"
#include "tests/support/temp_path.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skintool/commands.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/pixels.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/library_runner.h"
#include "tools/skinkit/preview.h"
#include "tools/skinkit/sheet.h"
#include "tools/skinkit/skin_records.h"
#include "tools/skintool/pack_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The file's bytes; none when it cannot be read.
Bytes ReadAll(const std::string &path) {
  Bytes bytes;
  // A read that fails part way may leave bytes behind, so they are dropped here. Callers test only
  // for emptiness, which means that a missing file, an unreadable one and a file of zero bytes all
  // look the same to them, and several tests skip on that answer.
  if (!ReadWholeFile(path, bytes)) bytes.clear();
  return bytes;
}

// Unique across the test processes that run at once: named by the test.
std::string TempPath(const std::string &stem) {
  // The counter is shared by all calls in this process, so two paths asked for with the same stem
  // in one test still differ: a loop that calls TempPath("skin") gets names ending in _0, _1 and
  // so on. The test's name separates processes, the counter separates calls.
  static int serial = 0;
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  // There is no current test while code runs outside one, for example during static
  // initialisation, and the pointer is then null; such paths carry the owner "none".
  std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
  return TestTempPrefix() + "skintool_" + owner + "_" + stem + "_" + std::to_string(serial++);
}

// Removes a file at the end of a scope; declared before a Library that
// uses the file, so Windows has let go of it by then.
struct RemovedAtExit {
  std::string path;
  ~RemovedAtExit() {
    // An empty path removes nothing. That lets a test declare the guard first, ahead of its
    // Library, and fill in the path later, as the preview tests do. Destructors run in reverse
    // order of declaration, so the library is gone before this runs.
    if (!path.empty()) remove(path.c_str());
  }
};

// Picks the parser by looking at the bytes, not at a file name. The offsets in the result count
// from the start of these same bytes, so they can be used to patch a copy of them, but they go
// stale as soon as something is inserted or removed ahead of the data. Damage found in a .res file
// is not passed on.
std::vector<PeResource> ResourcesOf(const Bytes &bytes) {
  std::vector<PeResource> resources;
  ResFileFault damage;
  if (LooksLikeResFile(bytes.data(), bytes.size())) ParseResFile(bytes.data(), bytes.size(), resources, damage);
  else resources = ParsePeImage(bytes.data(), bytes.size()).resources;
  return resources;
}

// A library input as the check command sees it.
struct Input {
  std::string label;
  Bytes bytes;
  // Decides the suffix of the temporary file, whether the faults that need a PE image are tried,
  // and whether the checksum has to be made good after a patch.
  bool isPe;
};

// The skin: natively the resources compiled from its script and, when the
// Windows build has run, the DLL itself; on Windows the DLL beside us.
std::vector<Input> SkinInputs() {
  // Element 0 is there on both platforms, even if its file could not be read and its bytes are
  // empty; several tests use it without looking at the size. Natively it is the .res, and the DLL
  // comes second only when it was read.
  std::vector<Input> inputs;
#ifdef _WIN32
  inputs.push_back({"brevane.dll", ReadAll(BesideTestProgram("brevane.dll")), true});
#else
  inputs.push_back({"brevane.res", ReadAll(BREVANE_RES_PATH), false});
  Bytes dll = ReadAll(BREVANE_SOURCE_DIR "/build/windows/bin/brevane.dll");
  if (!dll.empty()) inputs.push_back({"brevane.dll", dll, true});
#endif
  return inputs;
}

void Put32(Bytes &b, uint32_t v) {
  // Little-endian, low byte first: 0x30 becomes 30 00 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Overwrites four bytes in place, little-endian, and leaves the size alone, so offsets taken
// before the call stay good. The caller must see to it that at + 4 lies within the bytes; nothing
// is checked here.
void Set32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A .res file, as the resource compiler writes one, from a list of
// resources: the way to give the check a resource set of our choosing.
struct ResEntry {
  // One resource with its own copy of the data, independent of the file it came from. Tests can
  // therefore change, drop, double or add entries freely and have WriteRes lay the file out anew,
  // with sizes and padding to match.
  ResourceKey type, name;
  uint16_t language;
  Bytes data;
};

void PutKey(Bytes &b, const ResourceKey &key) {
  // In a .res file a numeric key is the marker 0xFFFF followed by the number. A name is written as
  // 16-bit units ended by a zero unit, so the reader tells the two apart by the first unit alone.
  if (key.isId) {
    Put16(b, 0xFFFF);
    Put16(b, key.id);
    return;
  }
  // Each char is widened to one 16-bit unit with no decoding, which is right for ASCII names such
  // as MAIN: four letters and the terminator make 10 bytes.
  for (char c : key.name) Put16(b, uint16_t(c));
  Put16(b, 0);
}

Bytes WriteRes(const std::vector<ResEntry> &entries) {
  Bytes out;
  // Writes one entry: its two size fields, its header, its data. The header is collected apart
  // because its length must be written ahead of it. With numeric type and name the keys take 8
  // bytes, the fixed fields 16 and the two size fields 8, so the header size comes to 32, or 0x20.
  auto entry = [&](const ResourceKey &type, const ResourceKey &name, uint16_t language, const Bytes &data) {
    Bytes header;
    PutKey(header, type);
    PutKey(header, name);
    while ((header.size() + 8) % 4) header.push_back(0);
    // The fixed fields start on a 4-byte boundary of the entry, which is why the header was padded
    // with the 8 bytes of the size fields counted in. An id and the name MAIN take 14 bytes, 22
    // with the size fields, and so get 2 bytes of padding.
    Put32(header, 0);         // DataVersion
    Put16(header, 0x30);      // MemoryFlags
    Put16(header, language);  // LanguageId
    Put32(header, 0);         // Version
    Put32(header, 0);         // Characteristics
    // This is the data's true length. The padding added after the data, which brings the next
    // entry to a multiple of four, is not counted, so a reader has to round up by itself to find
    // the next entry.
    Put32(out, uint32_t(data.size()));
    Put32(out, uint32_t(header.size() + 8));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
  };
  // A .res file opens with an empty entry of type 0 and name 0, 32 bytes long. It holds no
  // resource, but it marks the format, and the damage tests below count on the first real entry
  // starting at 0x20.
  entry(IdKey(0), IdKey(0), 0, {});
  for (const ResEntry &e : entries) entry(e.type, e.name, e.language, e.data);
  return out;
}

// Runs the check on bytes written to a file of their own, so that Windows
// loads them as it would any library.
CheckReport CheckBytes(const Bytes &bytes, bool isPe) {
  std::string path = TempPath("check") + (isPe ? ".dll" : ".res");
  // These are EXPECT and not ASSERT because the function returns a value: gtest's ASSERT macros
  // return without one and compile only in void functions. After a failure the check still runs
  // and adds its own findings to the output.
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  CheckReport report;
  {
    // The inner scope ends the library's life before the file is removed. The report is declared
    // outside it and is used after the library is gone.
    Library library;
    std::string error;
    EXPECT_TRUE(OpenLibraryFile(path, library, error)) << error;
    report = CheckLibrary(library, &SkintoolLibraryRunner());
  }
  remove(path.c_str());
  return report;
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

// One violation per fragment, in that order, and no other: one cause gives
// one line, and what depends on a fault is not reported again. Each as
// skintool prints it.
testing::AssertionResult ReportsExactly(const CheckReport &report, const std::vector<std::string> &fragments) {
  // The totals are compared first, so shown[i] is read only when there are as many violations as
  // fragments. An empty fragment list thus means that nothing at all may be reported. Each
  // fragment need only occur somewhere in its line, but the order has to match.
  bool same = report.violations.Total() == fragments.size();
  for (size_t i = 0; same && i < fragments.size(); ++i)
    same = FindingText(report.violations.shown[i]).find(fragments[i]) != std::string::npos;
  if (same) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "expected " << fragments.size() << " lines:" << Joined(fragments) << "\ngot:" << Joined(report.violations);
  return failure;
}

// Returns the first resource of that type with that numeric id, whatever its language, as a
// pointer into the vector passed in; it is good only while that vector lives unchanged. Null means
// not found. The fault table uses the result unchecked, so its ids must be ones that the skin has.
const PeResource *Find(const std::vector<PeResource> &resources, const ResourceKey &type, uint16_t id) {
  for (const PeResource &r : resources)
    if (r.type == type && r.name == IdKey(id)) return &r;
  return nullptr;
}

// --- check on our libraries ----------------------------------------------

TEST(SkintoolCheck, PassesOnTheSkin) {
  for (const Input &input : SkinInputs()) {
    SCOPED_TRACE(input.label);
    ASSERT_FALSE(input.bytes.empty());
    CheckReport report = CheckBytes(input.bytes, input.isPe);
    EXPECT_EQ(report.kind, LibraryKind::kSkin);
    EXPECT_TRUE(report.violations.empty()) << Joined(report.violations);
    // A .res file has no code pages or exports to look at, and says so.
    EXPECT_EQ(report.notes.empty(), input.isPe);
  }
}

// A runner of "the library's code" that is our own skin code over its
// resources, failing in the one step `planted.step` names with the fault
// planted: what check files a code fault under is the runner's record, as
// given, rule and words.
struct PlantedFault {
  // The step that fails. The other steps go through to the data runner, so the check gets as far
  // as the planted one with real answers.
  enum Step { kLoad, kGetPngSkin, kGetRectangle, kGetMarksCount } step;
  CodeFault fault;
};
// The functions below have the runner's fixed signatures and no parameter to carry the test's
// wishes, so the fault reaches them through this variable. It must be set before CheckLibrary is
// called, and holds one fault at a time.
PlantedFault planted;

bool PlantedLoad(const Library &library, void *&code, CodeFault &fault) {
  if (planted.step != PlantedFault::kLoad) return SkintoolDataRunner().load(library, code, fault);
  // A step fails by filling in the fault and returning false. The code handle is left as the
  // caller passed it, because nothing was loaded.
  fault = planted.fault;
  return false;
}
bool PlantedGetPngSkin(void *code, DWORD id, HBITMAP &bitmap, CodeFault &failure) {
  // The handle came from the data runner's load, by way of PlantedLoad, so it must go back to the
  // same runner here, in the other steps and in the release. Mixing in another runner would hand
  // it a pointer it did not make.
  if (planted.step != PlantedFault::kGetPngSkin) return SkintoolDataRunner().getPngSkin(code, id, bitmap, failure);
  failure = planted.fault;
  return false;
}
bool PlantedGetRectangle(void *code, DWORD id, RECT &rect, CodeFault &failure) {
  if (planted.step != PlantedFault::kGetRectangle) return SkintoolDataRunner().getRectangle(code, id, rect, failure);
  failure = planted.fault;
  return false;
}
bool PlantedGetMarksCount(void *code, DWORD id, DWORD &count, CodeFault &failure) {
  if (planted.step != PlantedFault::kGetMarksCount) return SkintoolDataRunner().getMarksCount(code, id, count, failure);
  failure = planted.fault;
  return false;
}
bool PlantedHasSkinExports(void *code) { return SkintoolDataRunner().hasSkinExports(code); }
void PlantedRelease(void *code) { SkintoolDataRunner().release(code); }

TEST(SkintoolCheck, FilesACodeFaultUnderTheRunnersRuleInItsWords) {
  // The planted functions stand in for load, image, rectangle and marks count; the export query
  // and the release pass straight through to the data runner.
  const LibraryRunner runner = {PlantedLoad,    PlantedHasSkinExports, PlantedGetPngSkin, PlantedGetRectangle,
                                PlantedGetMarksCount, PlantedRelease, true, &SkintoolDataRunner()};
  const std::vector<Input> inputs = SkinInputs();
  // Points into inputs, which is why that vector is a named constant that lives to the end of the
  // test. The planted load, export and call faults concern code, which a .res file does not have,
  // so a DLL that was read is required.
  const Input *pe = nullptr;
  for (const Input &input : inputs)
    if (input.isPe && !input.bytes.empty()) pe = &input;
  ASSERT_TRUE(pe);
  // Words that start like a path are kept as they are: nothing is cut off.
  const PlantedFault cases[] = {
      {PlantedFault::kLoad, {Rule::kCodeNoException, "skin.dll: loading it (its DllMain) raised a breakpoint"}},
      {PlantedFault::kGetPngSkin, {Rule::kCodeReturns, "GetPNGSkin(25000) did not return"}},
      {PlantedFault::kGetRectangle, {Rule::kRectWritesInside, "GetRectangle(25010) wrote outside the RECT"}},
      {PlantedFault::kGetMarksCount, {Rule::kCodeStartsNoProcess, "GetMarksCount(25000) started a process"}},
  };
  for (const PlantedFault &c : cases) {
    SCOPED_TRACE(c.fault.text);
    planted = c;
    std::string path = TempPath("skin") + ".dll", error;
    ASSERT_TRUE(WriteWholeFile(path, pe->bytes));
    {
      Library library;
      ASSERT_TRUE(OpenLibraryFile(path, library, error)) << error;
      CheckReport report = CheckLibrary(library, &runner);
      // Exactly one violation: a step that fails must not bring further lines about the images or
      // rectangles that could not be fetched because of it. The rule and the words are then
      // compared with the planted ones in full, not as fragments.
      ASSERT_EQ(report.violations.Total(), 1u) << Joined(report.violations);
      EXPECT_STREQ(RuleOf(report.violations.shown[0].rule).id, RuleOf(c.fault.rule).id);
      EXPECT_EQ(report.violations.shown[0].message, c.fault.text);
    }
    remove(path.c_str());
  }
  // A runner that refuses without a rule still refuses: the library does not load.
  planted = {PlantedFault::kLoad, {Rule::kNone, "no reason"}};
  std::string path = TempPath("skin") + ".dll", error;
  ASSERT_TRUE(WriteWholeFile(path, pe->bytes));
  {
    Library library;
    ASSERT_TRUE(OpenLibraryFile(path, library, error)) << error;
    CheckReport report = CheckLibrary(library, &runner);
    ASSERT_EQ(report.violations.Total(), 1u) << Joined(report.violations);
    EXPECT_EQ(report.violations.shown[0].rule, Rule::kLoads);
  }
  remove(path.c_str());
}

// --- faults planted in copies of the skin, each named by one line ----------

struct SkinFault {
  const char *name;
  bool needsPe;  // patches a part that only a PE image has
  // Gets a fresh copy of the library and the resources parsed from the unpatched bytes. The
  // offsets stay valid because a patch only overwrites bytes and does not change the length; one
  // that inserted or removed something would have to parse again.
  std::function<void(Bytes &, const std::vector<PeResource> &)> patch;
  // Fragments for ReportsExactly, in the order of the report. The first one is also looked at for
  // the words "PE checksum", which tell the test to leave the checksum wrong.
  std::vector<std::string> expected;
};

// The cells from left to right; the ids jump from 25015 to 25023, so the position in this array,
// not the id, gives the column. Cell k has its left edge at 8 + 16k: 25024 is k = 5 and starts at
// 88.
const uint16_t kCellIds[7] = {25012, 25013, 25014, 25015, 25023, 25024, 25025};

uint32_t Le32At(const Bytes &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A rectangle record is four little-endian 32-bit values: field 0 is left, 1 top, 2 right, 3
// bottom. The same call serves for the count record 25022, whose first value is the count.
void PatchRect(Bytes &b, const std::vector<PeResource> &rs, uint16_t id, int field, int32_t value) {
  Set32(b, Find(rs, kTypeDim, id)->dataOffset + size_t(field) * 4, uint32_t(value));
}

// Moves a rectangle and keeps its size: 25024 at (88, 19, 103, 37) moved to (89, 19) becomes (89,
// 19, 104, 37).
void PatchCell(Bytes &b, const std::vector<PeResource> &rs, uint16_t id, int32_t left, int32_t top) {
  const PeResource *r = Find(rs, kTypeDim, id);
  // Width and height are read before the first PatchRect, which overwrites the left edge they
  // depend on. The subtraction is done unsigned and converted afterwards, so extreme values wrap
  // and do not overflow a signed integer.
  int32_t width = int32_t(Le32At(b, r->dataOffset + 8) - Le32At(b, r->dataOffset));
  int32_t height = int32_t(Le32At(b, r->dataOffset + 12) - Le32At(b, r->dataOffset + 4));
  PatchRect(b, rs, id, 0, left), PatchRect(b, rs, id, 1, top);
  PatchRect(b, rs, id, 2, left + width), PatchRect(b, rs, id, 3, top + height);
}

// Each fault with the complete list of lines it gives.
const SkinFault kSkinFaults[] = {
    {"main area off the paper", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25010, 2, 199); },
     {"DORV_DIM 25010 (12, 49, 199, 170): key colour at (195, 49), expected none: wholly on the paper"}},
    {"main area over the cells", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25010, 1, 30); },
     {"DORV_DIM 25010 (12, 30, 190, 170): got top 30, expected 37 or more (below the cells, which end at 37)"}},
    {"rectangle at the ends of the 32-bit range", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The main area becomes 4294967295 wide, more than a signed 32-bit integer holds, while
       // cell 25013 gets a left edge far beyond its right edge of 39. The expected lines show the
       // stored values and no wrapped differences, and the cell is reported ahead of the main
       // area.
       PatchRect(b, rs, 25010, 0, INT32_MIN);
       PatchRect(b, rs, 25010, 2, INT32_MAX);
       PatchRect(b, rs, 25013, 0, INT32_MAX);
     },
     {"DORV_DIM 25013 (2147483647, 19, 39, 37): got 2147483647, 19, 39, 37, expected 24, 19, 39, 37",
      "DORV_DIM 25010 (-2147483648, 49, 2147483647, 170): not inside the note image: expected within 0, 0, 200, "
      "200"}},
    {"a rectangle of four INT32_MIN values is a record", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // Four equal values make a rectangle of 0 x 0 that also lies outside the image. Both
       // complaints are expected in one line, because they concern one record.
       for (int field = 0; field < 4; ++field) PatchRect(b, rs, 25019, field, INT32_MIN);
     },
     {"DORV_DIM 25019 (-2147483648, -2147483648, -2147483648, -2147483648): not inside the note image: expected "
      "within 0, 0, 200, 200; got 0 x 0, expected 26 x 12, the glyph pair's size"}},
    {"glyph area of the wrong size where its fit would lie on key colour", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The record is 10 x 10. Grown to 26 x 12 from the same corner it would cover (140, 0) to
       // (166, 12), which is the place on key colour that the fault's name speaks of.
       const int32_t values[4] = {140, 0, 150, 10};
       for (int field = 0; field < 4; ++field) PatchRect(b, rs, 25019, field, values[field]);
     },
     {"DORV_DIM 25019 (140, 0, 150, 10): got 10 x 10, expected 26 x 12, the glyph pair's size"}},
    {"count record", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25022, 0, 6); },
     {"DORV_DIM 25022: got 6, 0, 0, 0, expected 7, 0, 0, 0 (fixed by the host"}},
    {"one cell off the icon pitch", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchCell(b, rs, 25024, 89, 19); },
     {"DORV_DIM 25024 (89, 19, 104, 37): got 89, 19, 104, 37, expected 88, 19, 103, 37 (cell 6 of the row"}},
    {"the first cell moved off the paper", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchCell(b, rs, 25012, 0, 0); },
     {"DORV_DIM 25012 (0, 0, 15, 18): got 0, 0, 15, 18, expected 8, 19, 23, 37"}},
    {"the row moved onto the torn edge", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The pitch of 16 and the size of the cells are kept and the whole row slides 6 pixels
       // left, from 8 to 2. Since the row is regular in itself, the one line is about what lies
       // under its first cell, not about cells out of step.
       for (int k = 0; k < 7; ++k) PatchCell(b, rs, kCellIds[k], 2 + 16 * k, 19);
     },
     {"DORV_DIM 25012 (2, 19, 17, 37): key colour at"}},
    {"cells too low for an icon", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // All seven bottoms change together, so the row stays even and gives one line, named after
       // its first cell. From 19 to 30 is 11 pixels; an icon needs 16, hence the suggested bottom
       // of 19 + 16 = 35.
       for (int k = 0; k < 7; ++k) PatchRect(b, rs, kCellIds[k], 3, 30);
     },
     {"DORV_DIM 25012 (8, 19, 23, 30): got cells 11 high, expected 16 or more (an icon's height) (8, 19, 23, 35 "
      "would fit)"}},
    {"pin area misses the pin's tip", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The area was (123, -2, 156, 43). A top of 1 leaves out row 0, and a left edge of 145 cuts
       // off part of the pin's columns. These are two separate causes in one record, so two lines
       // are expected.
       PatchRect(b, rs, 25011, 1, 1);
       PatchRect(b, rs, 25011, 0, 145);
     },
     {"DORV_DIM 25011 (145, 1, 156, 43): got top 1, expected 0 or less (the pin reaches row 0)",
      "DORV_DIM 25011 (145, 1, 156, 43): row 0 of the note image is not key colour from"}},
    {"pin area ending above row 0", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25011, 3, 0); },
     {"DORV_DIM 25011 (123, -2, 156, 0): got bottom 0, expected 1 or more (the pin reaches row 0 inside it)"}},
    {"an empty pin area, which places neither the cells nor the glyph area", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The pin's right edge normally bounds the glyph area on the left. An empty pin area gives
       // no such bound, so the line about the area itself must stand alone, with nothing said of
       // the cells or the glyph area.
       for (int field = 0; field < 4; ++field) PatchRect(b, rs, 25011, field, INT32_MIN);
     },
     {"DORV_DIM 25011 (-2147483648, -2147483648, -2147483648, -2147483648): empty: got 0 x 0, expected right "
      "beyond left and bottom below top"}},
    {"glyph area over the pin", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25019, 0, 150); },
     {"DORV_DIM 25019 (150, 15, 184, 27): got 34 x 12, expected 26 x 12, the glyph pair's size (156, 15, 182, 27 "
      "would fit)"}},
    {"glyph area past the image's edge", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25019, 2, 240); },
     {"DORV_DIM 25019 (158, 15, 240, 27): not inside the note image: expected within 0, 0, 200, 200; got 82 x 12, "
      "expected 26 x 12, the glyph pair's size (158, 15, 184, 27 would fit)"}},
    {"glyph area moved over the pin", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // Both edges move by 8, so the area keeps its 26 x 12 and only its overlap with the pin,
       // which ends at 156, is left to report. The earlier fault moves the left edge alone, which
       // changes the width to 34 and is reported as a wrong size.
       PatchRect(b, rs, 25019, 0, 150);
       PatchRect(b, rs, 25019, 2, 176);
     },
     {"DORV_DIM 25019 (150, 15, 176, 27): got left 150, expected 156 or more (right of the pin area"}},
    {"button area too low", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { PatchRect(b, rs, 25018, 3, 196); },
     {"DORV_DIM 25018 (50, 184, 196, 196): got 146 x 12, expected 146 x 14, the button strip's 144 x 12 plus a "
      "pixel round it (50, 184, 196, 198 would fit)"}},
    {"key colour record", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { b[Find(rs, kTypeMask, 25016)->dataOffset + 1] = 1; },
     {"SKN_MASK 25016: got 0x00FF01FF (255, 1, 255), expected 0x00FF00FF (255, 0, 255)"}},
    {"credit text without terminator", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The text is UTF-16, two bytes to a unit. Filling the record to its very end with the
       // letter A also overwrites the terminating zero, so a reader that looked for one without
       // regard to the record's size would run past it.
       const PeResource *r = Find(rs, kTypeInfo, 25020);
       for (size_t i = 0; i < r->size; i += 2) b[r->dataOffset + i] = 'A', b[r->dataOffset + i + 1] = 0;
     },
     {"SKN_INFO 25020: the credit text has no terminating zero"}},
    {"credit text with an unpaired surrogate", false,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // Stored low byte first, 00 D8 is the unit 0xD800, a leading surrogate. The text's own
       // second character follows it and is no trailing surrogate, so the pair is left incomplete.
       size_t at = Find(rs, kTypeInfo, 25020)->dataOffset;
       b[at] = 0x00, b[at + 1] = 0xD8;
     },
     {"SKN_INFO 25020: the credit text holds an unpaired surrogate"}},
    {"PNG signature", false,
     [](Bytes &b, const std::vector<PeResource> &rs) { b[Find(rs, kTypeRcdata, 25017)->dataOffset + 1] = 'Q'; },
     {"RCDATA 25017 (button strip): not a PNG file"}},
    {"PNG width that its data does not have", false,
     // The width's low byte in IHDR: 26 becomes 27.
     [](Bytes &b, const std::vector<PeResource> &rs) { b[Find(rs, kTypeRcdata, 25002)->dataOffset + 19] = 27; },
     {"RCDATA 25002 (glyph pair): got 27 x 12, RGB at 8 bits, expected 26 x 12, RGB at 8 bits"}},
    {"code page", true,
     [](Bytes &b, const std::vector<PeResource> &rs) {
       // The code page stands in the PE's resource data entry, not in the resource, so a .res file
       // has none to patch. The same holds for the size field of the next fault, four bytes into
       // that entry.
       Set32(b, Find(rs, kTypeMask, 25016)->entryOffset + kPeDataEntryCodePageOffset, 0);
     },
     {"SKN_MASK 25016: got code page 0, expected 1252"}},
    {"size field cut short", true,
     [](Bytes &b, const std::vector<PeResource> &rs) { Set32(b, Find(rs, kTypeDim, 25012)->entryOffset + 4, 12); },
     {"DORV_DIM 25012: got 12 bytes, expected 16"}},
    {"stale checksum", true,
     [](Bytes &b, const std::vector<PeResource> &) {
       // Flipping a bit makes the stored checksum differ from the right one whatever its value
       // was, so no number has to be written into the test.
       b[ParsePeImage(b.data(), b.size()).optionalHeaderOffset + kPeOptionalChecksumOffset] ^= 1;
     },
     {"PE checksum: got 0x"}},
    {"export name", true,
     [](Bytes &b, const std::vector<PeResource> &) {
       // The array's size is 13, since it counts the terminating zero. The search therefore
       // matches the whole name and not the start of a longer one, and stops while 13 bytes are
       // still left. The byte at sizeof name - 2 = 11 is the final e. A renamed export counts
       // twice: one missing, one unexpected.
       const char name[] = "GetRectangle";
       for (size_t i = 0; i + sizeof name <= b.size(); ++i)
         if (memcmp(&b[i], name, sizeof name) == 0) b[i + sizeof name - 2] = 'f';
     },
     {"missing export GetRectangle @3", "unexpected export GetRectanglf @3"}},
};

TEST(SkintoolCheck, NamesEachFaultInACopyOfTheSkin) {
  for (const Input &input : SkinInputs()) {
    // Parsed once from the untouched bytes and used for all faults: each patch goes into a fresh
    // copy with the same layout, so faults cannot add up from one case to the next.
    std::vector<PeResource> resources = ResourcesOf(input.bytes);
    for (const SkinFault &fault : kSkinFaults) {
      if (fault.needsPe && !input.isPe) continue;
      SCOPED_TRACE(input.label + ": " + fault.name);
      Bytes copy = input.bytes;
      fault.patch(copy, resources);
      // The checksum made true again, but where the fault is the checksum.
      if (input.isPe && fault.expected[0].rfind("PE checksum", 0) != 0)
        Set32(copy, ParsePeImage(copy.data(), copy.size()).optionalHeaderOffset + kPeOptionalChecksumOffset,
              PeExpectedChecksum(copy));
      EXPECT_TRUE(ReportsExactly(CheckBytes(copy, input.isPe), fault.expected));
    }
  }
}

// Every suggestion a fault of the table gives is a value that passes:
// written into the record (the cells' height into the whole row), the
// library has no finding left about that record, and none it did not have.
TEST(SkintoolCheck, EverySuggestionOfTheFaultTablePassesWhenApplied) {
  // Counts what was really tried. Without the last expectation the test would still pass if the
  // check stopped giving suggestions altogether.
  size_t suggestions = 0;
  for (const Input &input : SkinInputs()) {
    std::vector<PeResource> resources = ResourcesOf(input.bytes);
    for (const SkinFault &fault : kSkinFaults) {
      if (fault.needsPe && !input.isPe) continue;
      SCOPED_TRACE(input.label + ": " + fault.name);
      Bytes copy = input.bytes;
      fault.patch(copy, resources);
      // Here the checksum is made good for all faults, the stale checksum included; that one is
      // then no fault any more and simply offers no suggestion to try.
      if (input.isPe)
        Set32(copy, ParsePeImage(copy.data(), copy.size()).optionalHeaderOffset + kPeOptionalChecksumOffset,
              PeExpectedChecksum(copy));
      CheckReport before = CheckBytes(copy, input.isPe);
      for (const Finding &f : before.violations) {
        if (!f.hasSuggestion) continue;
        ++suggestions;
        // A suggestion is a rectangle and is written back with PatchRect, which only knows
        // DORV_DIM records. A suggestion for another type would need its own way of being applied.
        ASSERT_EQ(f.type, "DORV_DIM");
        Bytes mended = copy;
        const RECT &s = f.suggestion;
        // A suggestion about the cells' height concerns the whole row though it names the first
        // cell. For (8, 19, 23, 35) the loop writes that rectangle shifted by 16k: the last cell,
        // k = 6, becomes (104, 19, 119, 35). Changing one cell alone would leave the row uneven.
        bool row = f.rule == Rule::kCellHeight;
        for (int k = 0; k < (row ? 7 : 1); ++k) {
          uint16_t id = row ? kCellIds[k] : f.id;
          int32_t values[4] = {s.left + 16 * k, s.top, s.right + 16 * k, s.bottom};
          for (int field = 0; field < 4; ++field) PatchRect(mended, resources, id, field, values[field]);
        }
        if (input.isPe)
          Set32(mended, ParsePeImage(mended.data(), mended.size()).optionalHeaderOffset + kPeOptionalChecksumOffset,
                PeExpectedChecksum(mended));
        // The messages from before the change. A fault may give several findings and the
        // suggestion cures one record, so what was reported earlier about other records may
        // remain, while a new message means that the suggestion did harm.
        std::set<std::string> had;
        for (const Finding &b : before.violations) had.insert(b.message);
        // The loop binds to a member of the temporary report, which keeps the whole report alive
        // until the loop ends. Putting a function call on the findings in between would lose that.
        for (const Finding &a : CheckBytes(mended, input.isPe).violations) {
          EXPECT_FALSE(a.type == f.type && a.id == f.id) << FindingText(f) << "\nleaves " << FindingText(a);
          // The second half of the condition excuses findings about the same record, which the
          // line above has already failed; otherwise one bad suggestion would be reported twice.
          EXPECT_TRUE(had.count(a.message) || (a.type == f.type && a.id == f.id))
              << FindingText(f) << "\nbrings " << FindingText(a);
        }
      }
    }
  }
  EXPECT_GT(suggestions, 0u);
}

// A finding carries what it is about and where it points, not only words.
TEST(SkintoolCheck, FindingsNameTheirSubjectAndTheirPixels) {
  Bytes copy = SkinInputs()[0].bytes;
  std::vector<PeResource> resources = ResourcesOf(copy);
  // Moves the main area's right edge from 190 to 199, past the paper. The finding is then expected
  // to carry the patched rectangle as its box and (195, 49) as its pixel, the first one on key
  // colour in the area's top row.
  PatchRect(copy, resources, 25010, 2, 199);
  if (SkinInputs()[0].isPe)
    Set32(copy, ParsePeImage(copy.data(), copy.size()).optionalHeaderOffset + kPeOptionalChecksumOffset,
          PeExpectedChecksum(copy));
  CheckReport report = CheckBytes(copy, SkinInputs()[0].isPe);
  ASSERT_EQ(report.violations.Total(), 1u) << Joined(report.violations);
  const Finding &f = report.violations.shown[0];
  EXPECT_EQ(f.subject, Subject::kRect);
  EXPECT_EQ(f.type, "DORV_DIM");
  EXPECT_EQ(f.id, 25010);
  EXPECT_EQ(f.rule, Rule::kOnPaper);
  ASSERT_TRUE(f.hasBox && f.hasPixel);
  EXPECT_EQ(RectText(f.box), "12, 49, 199, 170");
  EXPECT_EQ(f.pixelX, 195);
  EXPECT_EQ(f.pixelY, 49);
  // No suggestion is offered for this rule, and the flag has to say so; the test above relies on
  // it before it reads the rectangle.
  EXPECT_FALSE(f.hasSuggestion);
}

#ifndef _WIN32

// Big-endian, as PNG's fields are.
uint32_t Be32At(const Bytes &b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::vector<ResEntry> EntriesOf(const Bytes &bytes) {
  std::vector<ResEntry> entries;
  // Each entry takes a copy of its bytes, cut out by offset and size, so the caller's buffer may
  // go away. What WriteRes has no field for, such as a PE's code page, is lost on the way.
  for (const PeResource &r : ResourcesOf(bytes))
    entries.push_back({r.type, r.name, r.language,
                       Bytes(bytes.begin() + long(r.dataOffset), bytes.begin() + long(r.dataOffset + r.size))});
  return entries;
}

// The pointer is into the vector, so a push_back or an erase may leave it dangling. Changes that
// add a copy of an entry therefore take the copy first. Null means that the set has no such entry,
// and the tables use the result without asking.
ResEntry *FindEntry(std::vector<ResEntry> &entries, const ResourceKey &type, uint16_t id) {
  for (ResEntry &e : entries)
    if (e.type == type && e.name == IdKey(id)) return &e;
  return nullptr;
}

// Resource sets rebuilt around one change, and images drawn for the test.
// The Windows build cannot load a .res file as a module, so these run
// natively.

// 144 x 12 buttons: opaque paper colour with the 48 corners in key colour.
Bytes ButtonPixels() {
  Bytes rgba(size_t(144) * 12 * 4);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 144; ++x) {
      // The strip is twelve buttons of 12 x 12 side by side, each with four corners, which makes
      // the 48. Within a button the corner columns are 0 and 11, hence x % 12; the rows need no
      // remainder because the strip is one button high.
      bool corner = (x % 12 == 0 || x % 12 == 11) && (y == 0 || y == 11);
      uint8_t *p = &rgba[(size_t(y) * 144 + size_t(x)) * 4];
      p[0] = corner ? 255 : 210, p[1] = corner ? 0 : 170, p[2] = corner ? 255 : 90, p[3] = 255;
    }
  return rgba;
}

Bytes RgbaPng(int width, int height, const Bytes &rgba) {
  // PNG image data has one filter byte ahead of each row. Filter None means that the bytes follow
  // as they are, so the pixels asked for are exactly the pixels stored. Colour type 6 with depth 8
  // is RGB with alpha.
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter None
    raw.insert(raw.end(), rgba.begin() + long(y) * width * 4, rgba.begin() + long(y + 1) * width * 4);
  }
  return MakePng(uint32_t(width), uint32_t(height), 8, 6, 0, raw);
}

// No bounds are checked: the caller keeps x below width and y within the rows. Alpha defaults to
// opaque, so a test that changes only the colour does not plant a second fault.
void SetPixel(Bytes &rgba, int width, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  uint8_t *p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

struct SetFault {
  const char *name;
  // Free to change, add or remove entries, because the file is written afresh afterwards with new
  // sizes. This is what the byte patches of the earlier table cannot do.
  std::function<void(std::vector<ResEntry> &)> change;
  std::vector<std::string> expected;  // empty: the changed set still passes
};

// The note image of the set with every key-colour pixel painted `r, g, b`.
Bytes NoteWithKeyPaintedAs(const std::vector<ResEntry> &e, uint8_t r, uint8_t g, uint8_t b) {
  const ResEntry *note = nullptr;
  for (const ResEntry &entry : e)
    if (entry.type == kTypeRcdata && entry.name == IdKey(25000)) note = &entry;
  int width = 0, height = 0, channels = 0;
  // Asks the decoder for three channels whatever the file holds, so the loop can step by 3. A set
  // without the image, or one that does not decode, gives empty bytes.
  stbi_uc *pixels = note ? stbi_load_from_memory(note->data.data(), int(note->data.size()), &width, &height,
                                                 &channels, 3)
                         : nullptr;
  if (!pixels) return {};
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter None
    for (int x = 0; x < width; ++x) {
      const stbi_uc *p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
      // Only the exact key colour is replaced; the other pixels are copied. The result is written
      // as 8-bit RGB, colour type 2, at the same size, so the colour of the background is the only
      // thing that changes.
      bool key = p[0] == 255 && p[1] == 0 && p[2] == 255;
      raw.push_back(key ? r : p[0]), raw.push_back(key ? g : p[1]), raw.push_back(key ? b : p[2]);
    }
  }
  stbi_image_free(pixels);
  return MakePng(uint32_t(width), uint32_t(height), 8, 2, 0, raw);
}

const SetFault kSetFaults[] = {
    {"a note whose stream is cut in its final block, said as such",
     [](std::vector<ResEntry> &e) {
       Bytes &note = FindEntry(e, kTypeRcdata, 25000)->data;
       // The IDAT data cut to 60 %, the chunk's length and CRC made good.
       size_t at = 33;
       // Walks from chunk to chunk, beginning behind the 8 bytes of signature and the 25 of IHDR.
       // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next one
       // begins 12 plus the length further on. The loop has no other end than finding IDAT.
       while (std::string(note.begin() + long(at) + 4, note.begin() + long(at) + 8) != "IDAT")
         at += 12 + Be32At(note, at);
       Bytes data(note.begin() + long(at) + 8, note.begin() + long(at + 8 + Be32At(note, at)));
       data.resize(data.size() * 6 / 10);
       // What follows the IDAT chunk, its CRC included in the skip. Data and rest are copied out
       // before note is assigned, since the offsets refer to the old bytes.
       Bytes rest(note.begin() + long(at + 12 + Be32At(note, at)), note.end());
       note = PngBuilder().Raw(Bytes(note.begin(), note.begin() + long(at))).Chunk("IDAT", data).Raw(rest).bytes;
     },
     {"RCDATA 25000 (note image): the image data is cut short: the stream stops before its final block ends"}},
    {"buttons drawn for the test pass as they are",
     [](std::vector<ResEntry> &e) { FindEntry(e, kTypeRcdata, 25017)->data = RgbaPng(144, 12, ButtonPixels()); },
     {}},
    {"button pixels: near-key, stray key, missing corner, alpha",
     [](std::vector<ResEntry> &e) {
       // Four kinds of fault in one picture. Pixel (12, 0) is the first corner of the second
       // button and is painted in paper colour; (20, 3) lies in column 8 of that button and so is
       // no corner. The lines come grouped by kind, not in the order in which the pixels are
       // painted or lie in the strip.
       Bytes px = ButtonPixels();
       SetPixel(px, 144, 5, 5, 250, 10, 250);
       SetPixel(px, 144, 20, 3, 255, 0, 255);
       SetPixel(px, 144, 12, 0, 210, 170, 90);
       SetPixel(px, 144, 30, 6, 210, 170, 90, 128);
       FindEntry(e, kTypeRcdata, 25017)->data = RgbaPng(144, 12, px);
     },
     {"RCDATA 25017 (button strip): not key colour at a button's corner at (12, 0): got D2AA5A, expected FF00FF",
      "RCDATA 25017 (button strip): near the key colour at (5, 5): got FA0AFA, expected a colour at least 64 off",
      "RCDATA 25017 (button strip): key colour off the button corners at (20, 3): got FF00FF",
      "RCDATA 25017 (button strip): not opaque at (30, 6): got alpha 128, expected alpha 255"}},
    {"many pixels of one kind make one line",
     [](std::vector<ResEntry> &e) {
       // Columns 40 to 99 and rows 2 to 8 give 60 x 7 = 420 pixels, and the first and last rows,
       // which hold the corners, are left out. The line gives the count, the box round the pixels
       // and the first one as an example.
       Bytes px = ButtonPixels();
       for (int x = 40; x < 100; ++x)
         for (int y = 2; y < 9; ++y) SetPixel(px, 144, x, y, 230, 20, 240);
       FindEntry(e, kTypeRcdata, 25017)->data = RgbaPng(144, 12, px);
     },
     {"RCDATA 25017 (button strip): near the key colour: 420 pixels within (40, 2) to (99, 8); at (40, 2) got "
      "E614F0"}},
    {"note image of the wrong size and kind",
     [](std::vector<ResEntry> &e) { FindEntry(e, kTypeRcdata, 25000)->data = RgbaPng(144, 12, ButtonPixels()); },
     {"RCDATA 25000 (note image): got 144 x 12, RGB+alpha at 8 bits, expected 200 x 200, RGB at 8 bits"}},
    {"a near-key background blames the note image, not the rectangles",
     [](std::vector<ResEntry> &e) { FindEntry(e, kTypeRcdata, 25000)->data = NoteWithKeyPaintedAs(e, 255, 16, 255); },
     {"RCDATA 25000 (note image): not key colour at a corner: 4 pixels within (0, 0) to (199, 199); at (0, 0) got "
      "FF10FF, expected FF00FF",
      "RCDATA 25000 (note image): near the key colour: "}},
    {"a wrong key colour is the one line, whatever the images hold",
     [](std::vector<ResEntry> &e) {
       // Images and record agree with each other on green here, yet the key colour is fixed, so
       // the record is wrong. Judging the images against either colour would bury that one cause
       // under many lines, and none of those is wanted.
       FindEntry(e, kTypeRcdata, 25000)->data = NoteWithKeyPaintedAs(e, 0, 255, 0);
       FindEntry(e, kTypeMask, 25016)->data = {0x00, 0xFF, 0x00, 0x00};
     },
     {"SKN_MASK 25016: got 0x0000FF00 (0, 255, 0), expected 0x00FF00FF (255, 0, 255)"}},
    {"a record missing",
     [](std::vector<ResEntry> &e) {
       for (size_t i = 0; i < e.size(); ++i)
         if (e[i].type == kTypeVertTbr) e.erase(e.begin() + long(i));
     },
     {"missing SKN_VERT_TBR 25021"}},
    {"a record twice, once in another language",
     [](std::vector<ResEntry> &e) {
       // Copied out before push_back, which may move the vector's elements. The second copy breaks
       // two rules, on the number of copies and on the language, and each gives its own line.
       ResEntry copy = *FindEntry(e, kTypeDim, 25013);
       copy.language = 1033;
       e.push_back(copy);
     },
     {"DORV_DIM 25013: got 2 copies, expected one", "DORV_DIM 25013: got language 1033, expected neutral (0)"}},
    {"resources the set does not have",
     [](std::vector<ResEntry> &e) {
       // Three ways to be foreign to the set: an id it does not use, an id it does not use under
       // the marks type, and a name in place of an id. Their sizes and contents are not judged;
       // only the presence of each is reported.
       e.push_back({kTypeRcdata, IdKey(25003), 0, Bytes(8, 0)});
       e.push_back({kTypeMarks, IdKey(25026), 0, Bytes(4, 0)});
       e.push_back({kTypeDim, NameKey("MAIN"), 0, Bytes(16, 0)});
     },
     {"unexpected resource RCDATA 25003", "unexpected resource DORV_MARKS_COUNT 25026",
      "unexpected resource DORV_DIM MAIN"}},
    {"thousands of resources the set does not have make a line per type",
     [](std::vector<ResEntry> &e) {
       // 5000 ids of one type shrink to three named and 4997 counted. The six unknown types, 300
       // to 305, are held down in the same way: three get a line each and the last line sums up
       // the other three. Output stays short however large the file is.
       for (uint16_t id = 30000; id < 35000; ++id) e.push_back({kTypeRcdata, IdKey(id), 0, Bytes(4, 0)});
       for (uint16_t type = 300; type < 306; ++type) e.push_back({IdKey(type), IdKey(1), 1033, Bytes(4, 0)});
     },
     {"unexpected resource RCDATA 30000, 30001, 30002 and 4997 more", "unexpected resource #300 1",
      "unexpected resource #301 1", "unexpected resource #302 1", "unexpected resources of 3 more types, 3 in all"}},
};

TEST(SkintoolCheck, NamesEachFaultInARebuiltResourceSet) {
  Bytes res = ReadAll(BREVANE_RES_PATH);
  ASSERT_FALSE(res.empty());
  for (const SetFault &fault : kSetFaults) {
    SCOPED_TRACE(fault.name);
    // Built again from the file's bytes for each fault, so that a change which erases or moves
    // entries does not touch the next case. Unlike the DLL, the .res is required: the test fails
    // when it is absent.
    std::vector<ResEntry> entries = EntriesOf(res);
    fault.change(entries);
    EXPECT_TRUE(ReportsExactly(CheckBytes(WriteRes(entries), false), fault.expected));
  }
}

// The emoticon library as its script builds it: the compiled .res, or else
// each .bmp without its 14-byte file header, under US English.
std::vector<ResEntry> EmoticonEntries() {
#ifdef SMILEYS_RES_PATH
  Bytes res = ReadAll(SMILEYS_RES_PATH);
  if (!res.empty()) return EntriesOf(res);
#endif
  std::vector<ResEntry> entries;
  // Runs in order of id, so entry n is 8001 + n. If a single file is missing or too short to have
  // a header the whole result is empty, which callers take as a reason to skip and not as a small
  // set.
  for (uint16_t id = 8001; id <= 8121; ++id) {
    Bytes file = ReadAll(std::string(BREVANE_SOURCE_DIR "/smileys/bmp/") + std::to_string(id) + ".bmp");
    if (file.size() < 14) return {};
    entries.push_back({kTypeBitmap, IdKey(id), 1033, Bytes(file.begin() + 14, file.end())});
  }
  return entries;
}

// Pixel (x, y) of an 18 x 18 bitmap resource, counted from the top.
uint8_t *BmpPixel(Bytes &data, int x, int y) { return &data[40 + size_t(17 - y) * 56 + size_t(x) * 3]; }

void Paint(Bytes &data, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  // Bitmap rows are stored from the bottom up and colours as blue, green, red. A row of 18 x 3 =
  // 54 bytes is padded to 56 and follows a 40-byte header: (0, 17) is at byte 40 and (0, 0) at 40
  // + 17 x 56 = 992. The resource comes to 40 + 18 x 56 = 1048 bytes.
  uint8_t *p = BmpPixel(data, x, y);
  p[0] = b, p[1] = g, p[2] = r;
}

const SetFault kEmoticonFaults[] = {
    {"the set as built passes", [](std::vector<ResEntry> &) {}, {}},
    {"the corners the drawings may cover",
     [](std::vector<ResEntry> &e) {
       // Top right of 8042, bottom left of 8090 and bottom right of 8112: drawings that reach into
       // these corners are accepted. The next fault paints other corners of 8042 and 8090, which
       // are not, so the exemption is for a corner of a picture and not for the picture.
       Paint(FindEntry(e, kTypeBitmap, 8042)->data, 17, 0, 90, 90, 90);
       Paint(FindEntry(e, kTypeBitmap, 8090)->data, 0, 17, 90, 90, 90);
       Paint(FindEntry(e, kTypeBitmap, 8112)->data, 17, 17, 90, 90, 90);
       // Leftover padding is allowed in the variant without biSizeImage.
       FindEntry(e, kTypeBitmap, 8035)->data[40 + 54] = 0x5A;
     },
     {}},
    {"corners, near-key pixel, padding",
     [](std::vector<ResEntry> &e) {
       Paint(FindEntry(e, kTypeBitmap, 8042)->data, 0, 17, 90, 90, 90);
       Paint(FindEntry(e, kTypeBitmap, 8050)->data, 17, 17, 90, 90, 90);
       Paint(FindEntry(e, kTypeBitmap, 8090)->data, 0, 0, 90, 90, 90);
       Paint(FindEntry(e, kTypeBitmap, 8051)->data, 1, 0, 240, 30, 250);
       // Byte 54 of a row is the first of its two padding bytes. The same place is allowed to hold
       // leftovers in 8035 above but not in 8001. Stored row 0 is the picture's bottom row.
       FindEntry(e, kTypeBitmap, 8001)->data[40 + 54] = 1;
     },
     {"BITMAP 8001: row padding: got nonzero bytes in stored row 0, expected zeros",
      "BITMAP 8042: not key colour at a corner at (0, 17): got 5A5A5A, expected FF00FF",
      "BITMAP 8050: not key colour at a corner at (17, 17): got 5A5A5A",
      "BITMAP 8051: near the key colour at (1, 0): got F01EFA, expected a colour at least 64 off FF00FF",
      "BITMAP 8090: not key colour at a corner at (0, 0): got 5A5A5A"}},
    {"near-key pixels and corners of one picture, a line for each kind",
     [](std::vector<ResEntry> &e) {
       Bytes &data = FindEntry(e, kTypeBitmap, 8003)->data;
       // c counts through the four corners: c % 2 picks the column 0 or 17 and c / 2 the row 0 or
       // 17. The twelve near-key pixels lie in row 1, columns 3 to 14, clear of the corners, so
       // the two kinds do not mix.
       for (int c = 0; c < 4; ++c) Paint(data, c % 2 * 17, c / 2 * 17, 90, 90, 90);
       for (int x = 3; x < 15; ++x) Paint(data, x, 1, 240, 30, 250);
     },
     {"BITMAP 8003: not key colour at a corner: 4 pixels within (0, 0) to (17, 17); at (0, 0) got 5A5A5A",
      "BITMAP 8003: near the key colour: 12 pixels within (3, 1) to (14, 1); at (3, 1) got F01EFA"}},
    {"headers of the wrong variant, size",
     [](std::vector<ResEntry> &e) {
       // Offsets in the 40-byte bitmap header: 20 is biSizeImage, 24 biXPelsPerMeter, 28
       // biYPelsPerMeter, 32 biClrUsed. 1008 is the true size of the pixels, 18 x 56, and is still
       // wrong in 8034, whose variant stores 0 there. 8100 gets four bytes too many and is
       // reported by its size.
       Set32(FindEntry(e, kTypeBitmap, 8034)->data, 20, 1008);
       Set32(FindEntry(e, kTypeBitmap, 8001)->data, 24, 3780);
       Set32(FindEntry(e, kTypeBitmap, 8121)->data, 32, 1);
       FindEntry(e, kTypeBitmap, 8100)->data.resize(1052);
     },
     {"BITMAP 8001: header: got biXPelsPerMeter 3780, expected biXPelsPerMeter 0",
      "BITMAP 8034: header: got biSizeImage 1008, expected biSizeImage 0",
      "BITMAP 8100: got 1052 bytes, expected 1048",
      "BITMAP 8121: header: got biClrUsed 1, expected biClrUsed 0"}},
    {"a header wrong in several fields is one line",
     [](std::vector<ResEntry> &e) {
       Set32(FindEntry(e, kTypeBitmap, 8050)->data, 24, 0);
       Set32(FindEntry(e, kTypeBitmap, 8050)->data, 28, 0);
     },
     {"BITMAP 8050: header: got biXPelsPerMeter 0, biYPelsPerMeter 0, expected biXPelsPerMeter 3780, "
      "biYPelsPerMeter 3780"}},
    {"set: language, missing, extra, twice, a twin",
     [](std::vector<ResEntry> &e) {
       FindEntry(e, kTypeBitmap, 8077)->language = 0;
       FindEntry(e, kTypeBitmap, 8060)->data = FindEntry(e, kTypeBitmap, 8059)->data;
       // The doubled 8010 is expected to give the line about copies only and not to be called a
       // twin as well; 8060, which has taken over the picture of 8059, is the twin. In the same
       // way 8122 carries the picture of 8011 but is reported only as foreign.
       e.push_back(*FindEntry(e, kTypeBitmap, 8010));
       ResEntry extra = *FindEntry(e, kTypeBitmap, 8011);
       extra.name = IdKey(8122);
       e.push_back(extra);
       e.push_back({kTypeRcdata, IdKey(8001), 1033, Bytes(4, 0)});
       // Position 20 is 8021 as long as the entries stand in order of id. The entries added above
       // went to the end and do not shift it.
       e.erase(e.begin() + 20);  // 8021
     },
     {"BITMAP 8077: got language 0, expected 1033", "BITMAP 8010: got more than one copy, expected one",
      "unexpected resource BITMAP 8122", "unexpected resource RCDATA 8001", "missing BITMAP 8021",
      "BITMAP 8060: the same picture as BITMAP 8059"}},
    {"thousands of extra bitmaps make one line",
     [](std::vector<ResEntry> &e) {
       for (uint16_t id = 9000; id < 11000; ++id) e.push_back({kTypeBitmap, IdKey(id), 0, Bytes(4, 0)});
     },
     {"unexpected resource BITMAP 9000, 9001, 9002 and 1997 more: only bitmaps 8001 to 8121 belong here"}},
};

TEST(SkintoolCheck, NamesEachFaultInTheEmoticonSet) {
  // Built once and copied for each fault. The first row of the table changes nothing and shows
  // that the set passes as built, without which the other rows would prove little.
  std::vector<ResEntry> built = EmoticonEntries();
  if (built.empty()) GTEST_SKIP() << "smileys/bmp is not there";
  for (const SetFault &fault : kEmoticonFaults) {
    SCOPED_TRACE(fault.name);
    std::vector<ResEntry> entries = built;
    fault.change(entries);
    CheckReport report = CheckBytes(WriteRes(entries), false);
    // The kind must be recognised in spite of the faults: missing pictures, foreign types and
    // thousands of extra bitmaps do not turn the set into another kind of library or an unknown
    // one.
    EXPECT_EQ(report.kind, LibraryKind::kEmoticons);
    EXPECT_TRUE(ReportsExactly(report, fault.expected));
  }
}
#endif  // !_WIN32

// A damaged .res file is refused with the entry and what is wrong with it.
TEST(SkintoolCheck, SaysWhereAndHowAResourceFileIsDamaged) {
  // The leading empty entry takes 32 bytes; the one after it starts at 0x20.
  const Bytes good = WriteRes({{kTypeRcdata, IdKey(25000), 0, Bytes(8, 7)}});
  // The second entry, on which the cases work, has its data size at 0x20, header size at 0x24,
  // type at 0x28, name at 0x2C, fixed fields from 0x30 and its 8 bytes of data from 0x40. The file
  // ends at 0x48, so 0x28 bytes are left counted from the entry's start.
  const struct {
    const char *name;
    std::function<void(Bytes &)> damage;
    ResFault fault;
    uint64_t at;  // the field that breaks the rule
    const char *expected;
  } cases[] = {
      {"cut inside a header", [](Bytes &b) { b.resize(0x24); }, ResFault::kEntryHeader, 0x20,
       "the entry at 0x20: got 4 bytes, expected a header of at least 8"},
      {"header larger than the file", [](Bytes &b) { Set32(b, 0x24, 0x1000); }, ResFault::kEntryHeader, 0x24,
       "the entry at 0x20: header of 0x1000 bytes, expected from 0x8 to the 0x28 left in the file"},
      {"header one byte short of its own size fields", [](Bytes &b) { Set32(b, 0x24, 7); }, ResFault::kEntryHeader,
       0x24, "the entry at 0x20: header of 0x7 bytes"},
      {"header of its size fields alone, no room for a type", [](Bytes &b) { Set32(b, 0x24, 8); },
       ResFault::kEntryKey, 0x28, "the entry at 0x20: its type or name runs past its header of 0x8 bytes"},
      {"data one byte past the end", [](Bytes &b) { Set32(b, 0x20, 9); }, ResFault::kEntryData, 0x20,
       "the entry at 0x20: data of 0x9 bytes, only 0x8 left in the file"},
      {"data past the end", [](Bytes &b) { Set32(b, 0x20, 0xFFFFFFF0u); }, ResFault::kEntryData, 0x20,
       "the entry at 0x20: data of 0xFFFFFFF0 bytes, only 0x8 left in the file"},
      {"a name with no terminating zero",
       [](Bytes &b) {
         // A header of 0x10 bytes ends at 0x30. The three letters fill 0x28 to 0x2D, and the two
         // bytes left belong to the old name's id, 25000, which is not zero. So no terminator lies
         // within the header, and a reader must stop at its end.
         Set32(b, 0x24, 0x10);  // the header ends within the name
         b[0x28] = 'A', b[0x29] = 0, b[0x2A] = 'B', b[0x2B] = 0, b[0x2C] = 'C', b[0x2D] = 0;
       },
       ResFault::kEntryKey, 0x28, "the entry at 0x20: its type or name runs past its header of 0x10 bytes"},
      {"a name past its header, after a type that fits", [](Bytes &b) { Set32(b, 0x24, 0xE); }, ResFault::kEntryKey,
       0x2C, "the entry at 0x20: its type or name runs past its header of 0xE bytes"},
      {"no room for the fixed fields", [](Bytes &b) { Set32(b, 0x24, 0x18); }, ResFault::kEntryFields, 0x30,
       "the entry at 0x20: header of 0x18 bytes, expected 0x20 for its names and fixed fields"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    c.damage(bytes);
    std::vector<PeResource> resources;
    ResFileFault damage;
    EXPECT_FALSE(ParseResFile(bytes.data(), bytes.size(), resources, damage));
    EXPECT_EQ(damage.fault, c.fault) << damage.text;
    // Points at the field that breaks the rule, which is not always the start of the entry: a
    // header size that is too large is at 0x24, a name that does not fit at 0x2C.
    EXPECT_EQ(damage.at, c.at) << damage.text;
    EXPECT_NE(damage.text.find(c.expected), std::string::npos) << damage.text;
    // The same damage through the opener. One form hands over the parser's fault and offset as
    // values, with the PE side left at none; the other puts the file's name and the kind of damage
    // before the parser's text.
    Library library;
    LibraryOpenFault opened;
    EXPECT_FALSE(OpenLibraryBytes("x.res", bytes, library, opened));
    EXPECT_EQ(opened.res, c.fault);
    EXPECT_EQ(opened.at, c.at);
    EXPECT_EQ(opened.pe, PeFault::kNone);
    std::string error;
    EXPECT_FALSE(OpenLibraryBytes("x.res", bytes, library, error));
    EXPECT_EQ(error, "x.res: damaged resource file: " + damage.text);
  }
}

TEST(SkintoolCheck, PassesOnTheBuiltEmoticonLibrary) {
#ifdef _WIN32
  Bytes dll = ReadAll(BesideTestProgram("smileys.dll"));
#else
  Bytes dll = ReadAll(BREVANE_SOURCE_DIR "/build/windows/bin/smileys.dll");
#endif
  if (dll.empty()) GTEST_SKIP() << "smileys.dll is not built";
  CheckReport report = CheckBytes(dll, true);
  EXPECT_EQ(report.kind, LibraryKind::kEmoticons);
  EXPECT_TRUE(report.violations.empty()) << Joined(report.violations);
}

// --- the commands' answers to bad input ------------------------------------

int RunCommand(int (*command)(int, char **), std::vector<std::string> args) {
  // The pointers lead into args, which is taken by value so that a command can have writable
  // strings without touching the caller's. No program or command name comes first: element 0 is
  // already the first argument. The array has no null at its end, so a command must go by the
  // count.
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  return command(int(argv.size()), argv.data());
}

TEST(SkintoolCommands, RefuseBadInputWithAStatus) {
  std::string skin = TempPath("skin") + (SkinInputs()[0].isPe ? ".dll" : ".res");
  ASSERT_TRUE(WriteWholeFile(skin, SkinInputs()[0].bytes));
  std::string text = TempPath("text") + ".dll";
  ASSERT_TRUE(WriteWholeFile(text, Bytes{'h', 'e', 'l', 'l', 'o'}));
  Bytes broken = SkinInputs()[0].bytes;
  // Changes one byte of the key colour record, from 0xFF to 0xFE. The library still opens and can
  // be shown, but check finds a violation, which is a status of 1 and not a mistake in the command
  // line.
  broken[Find(ResourcesOf(broken), kTypeMask, 25016)->dataOffset] = 0xFE;
  std::string brokenSkin = TempPath("broken") + (SkinInputs()[0].isPe ? ".dll" : ".res");
  ASSERT_TRUE(WriteWholeFile(brokenSkin, broken));
  // A rectangle that would make a canvas of gigabytes.
  Bytes distant = SkinInputs()[0].bytes;
  // Offset 8 is the right edge of the glyph area. Preview's canvas grows to hold the rectangles,
  // so it must refuse this one with a status before trying to allocate some two thousand million
  // columns.
  Set32(distant, Find(ResourcesOf(distant), kTypeDim, 25019)->dataOffset + 8, uint32_t(INT32_MAX));
  std::string farSkin = TempPath("far") + (SkinInputs()[0].isPe ? ".dll" : ".res");
  ASSERT_TRUE(WriteWholeFile(farSkin, distant));
  std::string emoticons = TempPath("emoticons") + ".res";
  // One bitmap of 1048 zero bytes is enough to be taken for something other than a skin. The
  // picture itself would not pass the check; here only the kind of library matters.
  ASSERT_TRUE(WriteWholeFile(emoticons, WriteRes({{kTypeBitmap, IdKey(8001), 1033, Bytes(1048, 0)}})));
  std::string out = TempPath("out") + ".png";
  std::string missing = TempPath("missing") + ".dll";

  // The status tells who is at fault: 2 for a command line that cannot be understood, 1 for an
  // input that is missing, of the wrong kind or does not pass, 0 for success. Options may stand
  // before or after the file, as the two --no-run rows with a status of 0 and 1 show.
  struct Case {
    int (*command)(int, char **);
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {RunInfo, {}, 2},
      {RunInfo, {skin, skin}, 2},
      {RunCheck, {"--verbose"}, 2},
      {RunPreview, {skin}, 2},                               // no -o
      {RunPreview, {skin, "-o", out, "--scale", "0"}, 2},
      {RunPreview, {skin, "-o", out, "--scale", "x"}, 2},
      {RunSheet, {emoticons, "-o"}, 2},
      {RunDecode, {skin}, 2},                                // no output file
      {RunDecode, {skin, out, "--mode", "sideways"}, 2},
      {RunDecode, {skin, out, "--format", "0xZZ"}, 2},
      {RunDecode, {skin, out, "--max-pixels", "0"}, 2},
      {RunDecode, {skin, out, "--max-pixels", "-5"}, 2},
      {RunDecode, {skin, out, "--max-pixels", "12x"}, 2},
      {RunDecode, {skin, out, "--scale", "2"}, 2},
      {RunInfo, {missing}, 1},
      {RunCheck, {missing}, 1},
      {RunInfo, {text}, 1},                                  // not PE, not .res
      {RunCheck, {text}, 1},
      {RunPreview, {emoticons, "-o", out}, 1},               // not a skin
      {RunSheet, {skin, "-o", out}, 1},                      // not emoticons
      {RunPreview, {farSkin, "-o", out}, 1},
      {RunCheck, {brokenSkin}, 1},
      {RunCheck, {brokenSkin, "--no-run"}, 1},
      {RunCheck, {"--no-run"}, 2},
      {RunCheck, {skin, skin}, 2},
      {RunCheck, {skin}, 0},
      {RunCheck, {"--no-run", skin}, 0},
      {RunInfo, {skin}, 0},
  };
  for (const Case &c : cases) {
    std::string line;
    for (const std::string &a : c.args) line += " " + a;
    EXPECT_EQ(RunCommand(c.command, c.args), c.status) << line;
  }
  // The refused preview, sheet and decode runs name this one path as their output, so a single
  // look at the end covers them all; none of the runs that succeed write a file.
  EXPECT_EQ(ReadAll(out).size(), 0u) << "no output from a refused command";
  for (const std::string &path : {skin, brokenSkin, farSkin, text, emoticons}) remove(path.c_str());
}

// --- decode -----------------------------------------------------------------

// Runs decode with standard error captured; returns the status.
int RunDecodeCapturing(const std::vector<std::string> &args, std::string &message) {
  testing::internal::CaptureStderr();
  int status = RunCommand(RunDecode, args);
  message = testing::internal::GetCapturedStderr();
  return status;
}

// Small images with known pixels, given as RGB triples in row order.
struct KnownImage {
  Bytes png;
  int width, height;
  Bytes rgb;
};

// 3 x 2 RGB, so each 9-byte row of the 24-bit DIB is padded to 12.
KnownImage RgbImage() {
  // The triples are chosen to differ in all three channels, so a swap of red and blue, of the rows
  // or of the columns would show in the comparison.
  KnownImage image{{}, 3, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 0, 1, 2, 250, 3, 4, 5, 255}};
  Bytes raw;
  for (int y = 0; y < 2; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.rgb.begin() + y * 9, image.rgb.begin() + (y + 1) * 9);
  }
  image.png = MakePng(3, 2, 8, 2, 0, raw);
  return image;
}

// 5 x 3 at 2 bits per index, which becomes an indexed DIB with a table.
KnownImage PaletteImage() {
  const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199};
  const uint8_t index[3][5] = {{0, 1, 2, 3, 0}, {3, 3, 1, 1, 2}, {2, 0, 3, 1, 0}};
  KnownImage image{{}, 5, 3, {}};
  Bytes raw;
  for (auto &row : index) {
    raw.push_back(0);
    // Two bits to a pixel, the first pixel in the highest bits: the row 0, 1, 2, 3, 0 packs to
    // 0x1B and 0x00. Five pixels take 10 bits, so the second byte holds one pixel and 6 unused
    // bits. The expected colours are looked up from the same indices just below.
    raw.push_back(uint8_t(row[0] << 6 | row[1] << 4 | row[2] << 2 | row[3]));
    raw.push_back(uint8_t(row[4] << 6));
    for (uint8_t i : row) image.rgb.insert(image.rgb.end(), palette.begin() + i * 3, palette.begin() + i * 3 + 3);
  }
  image.png = MakePng(5, 3, 2, 3, 0, raw, palette);
  return image;
}

uint16_t Le16At(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The RGB triples of a top-down .bmp file of 1 to 8 bits per index, 24 or
// 32 bits per pixel, read by the file's own headers; a failure says why.
testing::AssertionResult BmpPixels(const Bytes &bmp, int width, int height, Bytes &rgb) {
  // 54 bytes are the 14 of the file header and the 40 of the info header; 0x4D42 is the letters BM
  // read low byte first. The size comes first in the test so that the header fields read below lie
  // within the file.
  if (bmp.size() < 54 || Le16At(bmp, 0) != 0x4D42) return testing::AssertionFailure() << "no BMP header";
  if (Le32At(bmp, 2) != bmp.size()) return testing::AssertionFailure() << "bfSize " << Le32At(bmp, 2);
  const uint32_t offBits = Le32At(bmp, 10), headerSize = Le32At(bmp, 14);
  const int32_t w = int32_t(Le32At(bmp, 18)), h = int32_t(Le32At(bmp, 22));
  const int bits = Le16At(bmp, 28);
  // A negative height in the header means that rows run from the top down, and a compression of 0
  // that the pixels are stored plainly. The loops below depend on both.
  if (headerSize != 40 || w != width || h != -height || Le32At(bmp, 30) != 0)
    return testing::AssertionFailure() << "header " << headerSize << ", " << w << " x " << h;
  // In an indexed bitmap a colour count of 0 stands for the full table, 1 << bits entries, 16 at 4
  // bits. Above 8 bits there is no table.
  const uint32_t tableEntries = bits <= 8 ? (Le32At(bmp, 46) ? Le32At(bmp, 46) : 1u << bits) : 0;
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, which makes 12 bytes;
  // 5 pixels at 4 bits are 20 bits, which makes 4.
  const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  // The table must end exactly where the pixels begin, and the pixels exactly where the file ends.
  // With that settled, no row read below can run past the bytes.
  if (offBits != 54 + tableEntries * 4 || offBits + stride * size_t(height) != bmp.size())
    return testing::AssertionFailure() << "offBits " << offBits << " for " << bits << " bits";
  rgb.clear();
  for (int y = 0; y < height; ++y) {
    const uint8_t *row = &bmp[offBits + stride * size_t(y)];
    for (int x = 0; x < width; ++x) {
      const uint8_t *bgr;
      if (bits <= 8) {
        // The first pixel of a byte is in its high bits. At 4 bits, pixel 0 is shifted down by 4
        // and pixel 1 by 0. An index beyond the table is a failure, since it has no colour to
        // compare.
        const int shift = 8 - bits - (x * bits) % 8;
        const uint32_t i = (row[x * bits / 8] >> shift) & ((1u << bits) - 1);
        if (i >= tableEntries) return testing::AssertionFailure() << "index " << i;
        bgr = &bmp[54 + i * 4];
      } else {
        // A pixel takes 3 or 4 bytes, blue first. The fourth byte of a 32-bit pixel is not looked
        // at, so a device bitmap and a DIB section are compared by the same colours.
        bgr = row + size_t(x) * size_t(bits / 8);
      }
      rgb.insert(rgb.end(), {bgr[2], bgr[1], bgr[0]});
    }
  }
  return testing::AssertionSuccess();
}

TEST(SkintoolDecode, WritesTheDecodedPixelsAsABmpFile) {
  // The options go after the two paths. The expected depth shows the way taken: 24 for a DIB
  // section, 32 for a device bitmap, 4 for the 2-bit palette image, a depth that bitmaps have and
  // 2 is not. The last row shows that the limit is inclusive: 3 x 2 is 6.
  struct Case {
    const char *what;
    KnownImage image;
    std::vector<std::string> options;
    int bits;
  } cases[] = {
      {"RGB as a DIB section", RgbImage(), {}, 24},
      {"RGB as a device bitmap", RgbImage(), {"--mode", "device"}, 32},
      {"palette with its colour table", PaletteImage(), {}, 4},
      {"exactly as many pixels as allowed", RgbImage(), {"--max-pixels", "6"}, 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = TempPath("in") + ".png", out = TempPath("out") + ".bmp";
    // The guards remove both files even when an ASSERT leaves the test early. An output that was
    // not written does no harm, as removing a missing file just fails.
    RemovedAtExit inFile{in}, outFile{out};
    ASSERT_TRUE(WriteWholeFile(in, c.image.png));
    std::vector<std::string> args = {in, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string message;
    ASSERT_EQ(RunDecodeCapturing(args, message), 0) << message;
    EXPECT_EQ(message, "");
    Bytes bmp = ReadAll(out), rgb;
    ASSERT_TRUE(BmpPixels(bmp, c.image.width, c.image.height, rgb));
    EXPECT_EQ(Le16At(bmp, 28), c.bits);
    EXPECT_EQ(rgb, c.image.rgb);
  }
}

TEST(SkintoolDecode, NamesTheStepThatFailedAndItsCode) {
  const Bytes good = RgbImage().png;
  Bytes badSignature = good;
  badSignature[2] = 'M';
  // The same image with one more, unknown critical chunk.
  Bytes unknownChunk(good.begin(), good.begin() + 33);
  // The cut at 33 falls behind the signature, 8 bytes, and the IHDR chunk, 25, so the new chunk
  // lands between whole chunks. A type that begins with a capital letter is critical: a decoder
  // that does not know it may not pass over it.
  Bytes rest(good.begin() + 33, good.end());
  unknownChunk = PngBuilder().Raw(unknownChunk).Chunk("BLOB", {1, 2}).Raw(rest).bytes;
  Bytes raw(14, 7);
  raw[0] = raw[7] = 0;
  // 14 bytes at 4 to a block make four stored blocks, the last of 2 bytes. The cut below keeps the
  // 2-byte zlib header, one 5-byte block header and its 4 bytes of data.
  Bytes zlib = ZlibStored(raw, 4);
  Bytes badZlib = zlib;
  badZlib[0] = 0x77;  // CM 7: not DEFLATE
  // The first of four stored blocks only: the zero bits after it read as
  // a stored block that fails its length check.
  Bytes truncated(zlib.begin(), zlib.begin() + 2 + 5 + 4);
  // Puts the given stream into an otherwise sound container, with lengths and CRCs to match, so
  // that attach succeeds and the failure belongs to the decode step.
  auto withIdat = [](const Bytes &z) { return PngBuilder().Signature().Ihdr(3, 2, 8, 2).Idat(z).Iend().bytes; };
  const std::string text = "This is text, not a picture.\n";

  // The wording shows which step was reached. The rows about the default limit use a broken stream
  // on purpose: 4096 x 4097 is stopped by the limit before the stream is looked at, while 4096 x
  // 4096 gets past the limit and then fails to decode, without a large picture being needed.
  struct Case {
    const char *what;
    Bytes file;
    std::vector<std::string> options;
    std::string failure;  // what follows "skintool: IN: "
  } cases[] = {
      {"a text file", Bytes(text.begin(), text.end()), {}, "attach failed with PNG_ERR_BADFILE (0x2000)"},
      {"a bad signature", badSignature, {}, "attach failed with PNG_ERR_BADFILE (0x2000)"},
      {"an unknown critical chunk", unknownChunk, {}, "attach failed with PNG_ERR_UNSUPPORTED (0x2001)"},
      {"no image data", PngBuilder().Signature().Ihdr(3, 2, 8, 2).Iend().bytes, {},
       "decode failed with PNG_ERR_BADFILE (0x2000)"},
      {"a bad zlib header", withIdat(badZlib), {}, "decode failed with PNG_ERR_BADFILE (0x2000)"},
      {"a truncated stream", withIdat(truncated), {}, "decode failed with PNG_ERR_BADFILE (0x2000)"},
      {"a format that does not fit", good, {"--format", "0x03080100"},
       "bitmap creation failed with PNG_ERR_BADFORMAT (0x2002)"},
      // 68 bytes that claim 432 MB: refused before anything is allocated.
      {"12000 x 12000", PngBuilder().Signature().Ihdr(12000, 12000, 8, 2).Idat(ZlibStored({0})).Iend().bytes, {},
       "12000 x 12000 is 144000000 pixels, more than decode's limit of 16777216 (4096 x 4096); raise it with "
       "--max-pixels N"},
      {"one row past the default limit", PngBuilder().Signature().Ihdr(4096, 4097, 8, 0).Idat(badZlib).Iend().bytes,
       {}, "4096 x 4097 is 16781312 pixels, more than decode's limit of 16777216 (4096 x 4096); raise it with "
           "--max-pixels N"},
      {"the default limit itself", PngBuilder().Signature().Ihdr(4096, 4096, 8, 0).Idat(badZlib).Iend().bytes, {},
       "decode failed with PNG_ERR_BADFILE (0x2000)"},
      {"one pixel past a limit raised or lowered", good, {"--max-pixels", "5"},
       "3 x 2 is 6 pixels, more than decode's limit of 5; raise it with --max-pixels N"},
  };
  EXPECT_EQ(RunCommand(RunDecode, {}), 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = TempPath("in") + ".png", out = TempPath("out") + ".bmp";
    RemovedAtExit inFile{in}, outFile{out};
    ASSERT_TRUE(WriteWholeFile(in, c.file));
    std::vector<std::string> args = {in, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string message;
    EXPECT_EQ(RunDecodeCapturing(args, message), 1);
    // Compared whole, newline included, so anything else printed to standard error fails the test
    // too.
    EXPECT_EQ(message, "skintool: " + in + ": " + c.failure + "\n");
    EXPECT_TRUE(ReadAll(out).empty()) << "no output from a refused file";
  }
}

TEST(SkintoolDecode, SaysWhyAFileCannotBeReadOrWritten) {
  std::string missing = TempPath("missing") + ".png", out = TempPath("out") + ".bmp";
  RemovedAtExit outFile{out};
  // A directory opens natively and fails to read; Windows refuses to open it.
  std::string directory = testing::TempDir();
  while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
#ifdef _WIN32
  const int directoryErrno = EACCES;
#else
  const int directoryErrno = EISDIR;
#endif
  struct Case {
    std::string path;
    int error;
  } cases[] = {{missing, ENOENT}, {directory, directoryErrno}};
  for (const Case &c : cases) {
    std::string message;
    EXPECT_EQ(RunDecodeCapturing({c.path, out}, message), 1) << c.path;
    EXPECT_EQ(message, "skintool: cannot read " + c.path + ": " + strerror(c.error) + "\n");
  }
  EXPECT_TRUE(ReadAll(out).empty());
  // The commands that read a library say why the same way.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunCommand(RunInfo, {missing}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "skintool: " + missing + ": cannot read the file: " + strerror(ENOENT) + "\n");

  // The folder in this path is not created, so the image decodes and only the writing fails. The
  // message must name the output and the system's reason, not the input.
  std::string in = TempPath("in") + ".png", nowhere = TempPath("no-such-folder") + "/out.bmp";
  RemovedAtExit inFile{in};
  ASSERT_TRUE(WriteWholeFile(in, RgbImage().png));
  std::string message;
  EXPECT_EQ(RunDecodeCapturing({in, nowhere}, message), 1);
  EXPECT_EQ(message, "skintool: cannot write " + nowhere + ": " + strerror(ENOENT) + "\n");
}

// --- preview and sheet ------------------------------------------------------

struct Decoded {
  // A file that cannot be read leaves 0 x 0 and no pixels, which the tests catch by asserting the
  // size before they call At. At itself checks no bounds.
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t *At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Decoded ReadPng(const std::string &path) {
  Decoded d;
  int channels = 0;
  // Four channels are asked for whatever the file has; a picture without alpha comes out with 255
  // there, so comparisons can cover four bytes.
  unsigned char *pixels = stbi_load(path.c_str(), &d.width, &d.height, &channels, 4);
  if (pixels) {
    d.rgba.assign(pixels, pixels + size_t(d.width) * size_t(d.height) * 4);
    stbi_image_free(pixels);
  }
  return d;
}

bool SameColour(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 4) == 0; }

// The skin's images as its exports give them, for comparing.
struct SkinImages {
  Image note, icons, glyphs, buttons;
};

bool LoadSkinImages(Library &library, SkinImages &images) {
  std::string error;
  // Runs parallel to ids: the image at each position receives the resource at the same one.
  Image *targets[] = {&images.note, &images.icons, &images.glyphs, &images.buttons};
  const DWORD ids[] = {25000, 25001, 25002, 25017};
  for (int i = 0; i < 4; ++i) {
    // The library must have been loaded with a runner before this call, which SkinForPreview does.
    // The bitmap is ours to delete once its pixels are copied into the Image.
    HBITMAP bitmap = LibraryGetPngSkin(library, ids[i]);
    if (!bitmap || !ImageFromBitmap(bitmap, *targets[i], error)) return false;
    DeleteObject(bitmap);
  }
  return true;
}

// Writes the skin to a file, opens it and loads its code into the caller's library. The caller
// gets the path, for the command to open a second time and to remove at the end, after the library
// has let go of it.
std::string SkinForPreview(Library &library) {
  Input input = SkinInputs()[0];
  std::string path = TempPath("preview_input") + (input.isPe ? ".dll" : ".res");
  std::string error;
  EXPECT_TRUE(WriteWholeFile(path, input.bytes));
  EXPECT_TRUE(OpenLibraryFile(path, library, error) && LoadLibraryModule(library, SkintoolLibraryRunner(), error)) << error;
  return path;
}

TEST(SkintoolPreview, ShowsEachImageWhereItsRecordPutsIt) {
  RemovedAtExit file;
  Library library;
  std::string input = file.path = SkinForPreview(library);
  SkinImages images;
  ASSERT_TRUE(LoadSkinImages(library, images));
  std::string out = TempPath("note") + ".png";
  ASSERT_EQ(RunCommand(RunPreview, {input, "-o", out}), 0);
  Decoded png = ReadPng(out);
  // The canvas grows upward to hold the pin area's top of -2.
  ASSERT_EQ(png.width, 200);
  ASSERT_EQ(png.height, 202);
  // The note's row y is at y + 2 in the picture. The pin area starts at row -2, two rows above the
  // note, so the picture is 200 + 2 high; columns need no shift.
  const int oy = 2;

  for (int x = 0; x < png.width; ++x)
    for (int y = 0; y < oy; ++y) EXPECT_EQ(png.At(x, y)[3], 0) << "above the note at " << x;

  // Where nothing else is drawn: the paper, with the key colour see-through.
  auto inside = [](int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
  int checked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      // Leaves out the row of cells, the glyph area and the button area, which the second half of
      // the test compares. That is 2016 + 312 + 2044 pixels of 40000, so 35628 are compared; the
      // count below guards against a filter that leaves out too much.
      if (inside(x, y, 8, 19, 120, 37) || inside(x, y, 158, 15, 184, 27) || inside(x, y, 50, 184, 196, 198))
        continue;
      const uint8_t *want = images.note.At(x, y);
      const uint8_t *got = png.At(x, y + oy);
      if (IsKeyColour(want)) ASSERT_EQ(got[3], 0) << x << ", " << y;
      else ASSERT_TRUE(SameColour(got, want)) << x << ", " << y;
      ++checked;
    }
  EXPECT_GT(checked, 30000);

  // Icon k at cell k (left 8 + 16k, centred in the 18-pixel height), the
  // glyph pair at 25019's corner, the buttons one pixel inside 25018.
  struct Placed {
    // Where a piece comes from in its own image (sx, sy), its size, and where it goes on the note
    // (dx, dy). The icons tried are 0, 3 and 6, the first, middle and last: icon 3 starts at 48 in
    // the strip and goes to 8 + 48 = 56. The row is 19 + (18 - 16) / 2 = 20.
    const Image *image;
    int sx, sy, w, h, dx, dy;
  } placed[] = {
      {&images.icons, 0, 0, 16, 16, 8, 20},     {&images.icons, 48, 0, 16, 16, 56, 20},
      {&images.icons, 96, 0, 16, 16, 104, 20},  {&images.glyphs, 0, 0, 26, 12, 158, 15},
      {&images.buttons, 0, 0, 144, 12, 51, 185},
  };
  for (const Placed &p : placed)
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const uint8_t *want = p.image->At(p.sx + x, p.sy + y);
        const uint8_t *got = png.At(p.dx + x, p.dy + y + oy);
        // Through a key-colour pixel the paper shows, or nothing at all
        // where the paper is key colour too.
        const uint8_t *below = images.note.At(p.dx + x, p.dy + y);
        if (!IsKeyColour(want)) ASSERT_TRUE(SameColour(got, want)) << "at " << p.dx + x << ", " << p.dy + y;
        else if (!IsKeyColour(below)) ASSERT_TRUE(SameColour(got, below)) << "at " << p.dx + x << ", " << p.dy + y;
        else ASSERT_EQ(got[3], 0) << "at " << p.dx + x << ", " << p.dy + y;
      }
  remove(out.c_str());
}

TEST(SkintoolPreview, OverlayScalesAndOutlinesTheRectangles) {
  RemovedAtExit file;
  Library library;
  std::string input = file.path = SkinForPreview(library);
  std::string plain = TempPath("plain") + ".png", overlay = TempPath("overlay") + ".png";
  ASSERT_EQ(RunCommand(RunPreview, {input, "-o", plain, "--scale", "2"}), 0);
  ASSERT_EQ(RunCommand(RunPreview, {input, "-o", overlay, "--scale", "2", "--overlay"}), 0);
  // The two pictures come from the same input and differ only by the overlay option, so a pixel
  // that differs between them was drawn by the overlay.
  Decoded a = ReadPng(plain), b = ReadPng(overlay);
  ASSERT_EQ(a.width, 400);
  ASSERT_EQ(a.height, 404);
  ASSERT_EQ(b.width, 400);
  ASSERT_EQ(b.height, 404);
  // Scaling repeats each pixel 2 x 2.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_TRUE(SameColour(a.At(200 + x, 200 + y), a.At(200, 200)));
  // 25010's right edge (x 189, scaled 378 and 379) is outlined on its
  // inner side; its middle is left alone.
  const int y = (100 + 2) * 2;
  // Of the two columns that the last pixel, 189, is scaled to, only the outer one, 379, changes.
  // The outline is one pixel of the finished picture wide and does not grow with the scale.
  EXPECT_FALSE(SameColour(a.At(189 * 2 + 1, y), b.At(189 * 2 + 1, y)));
  EXPECT_TRUE(SameColour(a.At(189 * 2, y), b.At(189 * 2, y)));
  EXPECT_TRUE(SameColour(a.At(100 * 2, y), b.At(100 * 2, y)));
  // The pin area's outline runs along the canvas's top row.
  EXPECT_EQ(a.At(130 * 2, 0)[3], 0);
  // Column 130 lies within the pin area, 123 to 156, and the top row is see-through without the
  // overlay. The outline must therefore be drawn opaque there and not blended into nothing.
  EXPECT_EQ(b.At(130 * 2, 0)[3], 255);
  remove(plain.c_str());
  remove(overlay.c_str());
}

TEST(SkintoolSheet, ShowsEveryPictureAsStoredOverTheBackground) {
#ifdef _WIN32
  std::string input = BesideTestProgram("smileys.dll");
  if (ReadAll(input).empty()) GTEST_SKIP() << "smileys.dll is not built";
#else
  std::vector<ResEntry> entries = EmoticonEntries();
  if (entries.empty()) GTEST_SKIP() << "smileys/bmp is not there";
  std::string input = TempPath("emoticons") + ".res";
  ASSERT_TRUE(WriteWholeFile(input, WriteRes(entries)));
  RemovedAtExit file{input};
#endif
  Library library;
  std::string error;
  ASSERT_TRUE(OpenLibraryFile(input, library, error)) << error;
  std::string out = TempPath("sheet") + ".png";
  ASSERT_EQ(RunCommand(RunSheet, {input, "-o", out, "--scale", "2"}), 0);
  Decoded png = ReadPng(out);
  Sheet one;
  // Composed again in this process at scale 1, to learn the size and the ids; the command's file
  // must be exactly twice as large. The pixels are compared with the resources themselves and not
  // with this sheet, so an error common to both would still show.
  ASSERT_TRUE(ComposeSheet(library, 1, one, error));
  ASSERT_EQ(one.ids.size(), 121u);
  ASSERT_EQ(png.width, one.canvas.width * 2);
  ASSERT_EQ(png.height, one.canvas.height * 2);

  for (int i = 0; i < 121; ++i) {
    const uint8_t *data;
    size_t size;
    Image picture;
    ASSERT_TRUE(FindResourceData(library, kTypeBitmap, uint16_t(8001 + i), data, size));
    ASSERT_TRUE(ImageFromDibResource(data, size, picture, error));
    int ox, oy;
    // Origins are in unscaled pixels; the factor 2 is applied where the picture is read. The added
    // 1 takes the lower right pixel of each 2 x 2 block, which is wrong if the scaling fills only
    // the first.
    SheetPictureOrigin(i, ox, oy);
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 18; ++x) {
        const uint8_t *got = png.At((ox + x) * 2 + 1, (oy + y) * 2 + 1);
        const uint8_t *want = picture.At(x, y);
        // Key colour is expected as the sheet's background, fully opaque, and not as a see-through
        // pixel as in the preview.
        const uint8_t background[4] = {kSheetBackground.r, kSheetBackground.g, kSheetBackground.b, 255};
        ASSERT_TRUE(SameColour(got, IsKeyColour(want) ? background : want))
            << 8001 + i << " at " << x << ", " << y;
      }
  }
  remove(out.c_str());
}

#ifndef _WIN32
// An emoticon library has 121 pictures: one more is no emoticon library,
// and a sheet of thousands is never drawn. Natively, where the .res of the
// built pictures is at hand.
TEST(SkintoolSheet, TakesAsManyBitmapsAsALibraryHasAndRefusesOneMore) {
  std::vector<ResEntry> entries = EmoticonEntries();
  if (entries.empty()) GTEST_SKIP() << "smileys/bmp is not there";
  ASSERT_EQ(entries.size(), 121u);
  std::vector<ResEntry> twice = entries;
  // 122 entries but 121 different ids: the limit counts pictures, not resources. The next set
  // gives the same extra entry an id of its own, which makes it the 122nd.
  twice.push_back(entries[5]);  // a second copy of an id: one picture
  std::vector<ResEntry> oneMore = entries;
  oneMore.push_back(entries[5]);
  oneMore.back().name = IdKey(8122);
  const struct {
    const char *name;
    std::vector<ResEntry> entries;
    std::string error;
  } cases[] = {
      {"121 bitmaps", entries, ""},
      {"121 ids, one given twice", twice, ""},
      {"122 bitmaps", oneMore,
       ": holds 122 bitmaps, more than the 121 of an emoticon library (8001 to 8121)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Library library;
    std::string error;
    ASSERT_TRUE(OpenLibraryBytes("lib.res", WriteRes(c.entries), library, error)) << error;
    Sheet sheet;
    // An empty error text in the table stands for success, and both the text and the number of ids
    // follow from it: a refused sheet must be left with no ids at all.
    EXPECT_EQ(ComposeSheet(library, 1, sheet, error), c.error.empty());
    EXPECT_EQ(error, c.error.empty() ? "" : "lib.res" + c.error);
    EXPECT_EQ(sheet.ids.size(), c.error.empty() ? 121u : 0u);
  }
}
#endif  // !_WIN32

// --- files, names and links of pack and unpack -----------------------------

// A symbolic link at `link` to `target` (relative to the link's folder).
// Wine makes none through CreateSymbolicLinkW but runs Unix programs, so
// there its own ln makes the link, in the link's folder. Wine gives no
// handle that waits for a Unix program, so the link's coming is what is
// waited for.
bool MakeSymbolicLink(const std::string &target, const std::string &link) {
#ifdef _WIN32
  // The path is split at its last separator, because ln is started in the link's folder and given
  // only the name. The link must therefore be passed with a folder in front.
  size_t slash = link.find_last_of("/\\");
  std::wstring folder = WidePath(link.substr(0, slash)), name = WidePath(link.substr(slash + 1));
  std::wstring command = L"Z:\\bin\\ln -s \"" + WidePath(target) + L"\" \"" + name + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
  // constant. Where there is no such program the call fails and the code goes on to the Windows
  // way below.
  if (CreateProcessW(L"Z:\\bin\\ln", &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Looks for the link up to 10000 times, a millisecond or more apart, and then falls through to
    // the other way. The wait on the process above is not enough by itself, as it may end before
    // the link exists.
    for (int i = 0; i < 10000; ++i) {
      if (GetFileAttributesW(WidePath(link).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      Sleep(1);
    }
  }
  std::wstring full = WidePath(target);
  // A target with forward slashes, such as ../outside.ini, is turned to backslashes before Windows
  // stores it in the link.
  for (wchar_t &c : full) c = c == L'/' ? L'\\' : c;
  return CreateSymbolicLinkW(WidePath(link).c_str(), full.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
         GetFileAttributesW(WidePath(link).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

void RemoveLink(const std::string &path) {
#ifdef _WIN32
  // Windows deletes a link to a folder as a folder, so DeleteFileW refuses it and the second call
  // takes over. Neither touches what the link points to.
  if (!DeleteFileW(WidePath(path).c_str())) RemoveDirectoryW(WidePath(path).c_str());
#else
  remove(path.c_str());
#endif
}

std::vector<std::string> SortedNames(const std::string &dir) {
  std::vector<std::string> names;
  std::string reason;
  EXPECT_TRUE(ListDirectory(dir, names, reason)) << dir << ": " << reason;
  std::sort(names.begin(), names.end());
  return names;
}

// Removes a tree of plain files and folders, links not followed.
void RemoveTree(const std::string &path) {
  PathKind kind = KindOfPath(path);
  if (kind == PathKind::kDirectory) {
    std::vector<std::string> names;
    std::string reason;
    // The contents go first, since a folder can be removed only when empty. A link is recognised
    // as such before it could be entered, so a tree that holds a link to some outside folder does
    // not take that folder with it.
    if (ListDirectory(path, names, reason))
      for (const std::string &name : names) RemoveTree(JoinPath(path, name));
    RemoveEmptyDirectory(path);
  } else if (kind == PathKind::kLink) {
    RemoveLink(path);
  } else if (kind != PathKind::kNone) {
    RemoveFile(path);
  }
}

std::string BuiltSkinLibrary() {
#ifdef _WIN32
  return BesideTestProgram("brevane.dll");
#else
  return BREVANE_SOURCE_DIR "/build/windows/bin/brevane.dll";
#endif
}

// Gives each test a parent folder of its own and the built skin library, and skips where there is
// none. Tests do their work inside parent and compare its listing before and after, so a temporary
// folder that pack or unpack left behind shows up.
class SkintoolFiles : public testing::Test {
 protected:
  void SetUp() override {
    library = BuiltSkinLibrary();
    if (ReadAll(library).empty()) GTEST_SKIP() << "no Windows build of brevane.dll";
    parent = TempPath("parent");
    ASSERT_TRUE(MakeDirectory(parent));
  }
  void TearDown() override {
    // TearDown runs after a skip in SetUp as well. The parent path is still empty then, and
    // nothing must be removed.
    if (!parent.empty()) RemoveTree(parent);
  }
  bool Unpack(const std::string &folder, bool force, std::string &problems) {
    // Unpacks the built library to the folder. The problems of the run replace whatever the string
    // held, so a test can reuse one string for several calls.
    UnpackRequest request{library, folder, force};
    UnpackOutcome outcome;
    bool done = UnpackToFolder(request, outcome);
    problems = Joined(outcome.problems);
    return done;
  }
  bool Pack(const std::string &folder, const std::string &output, std::string &error) {
    // The built library goes in as the request's third member, beside the folder and the output.
    // The error and the list of problems are joined to one text, because the tests only look for
    // words in it.
    PackRequest request{folder, output, library};
    PackOutcome outcome;
    LibraryKind kind;
    bool done = PackFolderToFile(request, outcome, kind);
    error = outcome.error + Joined(outcome.problems);
    return done;
  }
  std::string library, parent;
};

// --force replaces the files of the names it writes and nothing else: a
// folder or a link of such a name is refused, and left with what it holds
// or points to, and nothing of unpack's is left beside the target.
TEST_F(SkintoolFiles, UnpackForceReplacesOnlyFilesOfTheNamesItWrites) {
  const Bytes outside = {'k', 'e', 'e', 'p'};
  struct Case {
    const char *name;
    std::function<void(const std::string &target)> setUp;
    const char *problem;  // null: unpack replaces the file
    // Looks at the target after the run. For the refused cases it must find the obstacle and its
    // contents unchanged; for a replaced file it checks that the old bytes are gone.
    std::function<void(const std::string &target)> leftAsItWas;
  };
  const Case cases[] = {
      {"note.png a file",
       [&](const std::string &t) { ASSERT_TRUE(WriteWholeFile(JoinPath(t, "note.png"), outside)); }, nullptr,
       [&](const std::string &t) { EXPECT_NE(ReadAll(JoinPath(t, "note.png")), outside); }},
      // Windows takes NOTE.PNG for note.png: replaced there, another file here.
      {"NOTE.PNG a file",
       [&](const std::string &t) { ASSERT_TRUE(WriteWholeFile(JoinPath(t, "NOTE.PNG"), outside)); }, nullptr,
       [&](const std::string &t) {
         // Whether the two spellings are one file depends on the platform. On Windows the old
         // spelling must be gone from the listing and the new one hold other bytes; elsewhere the
         // file must stand untouched beside note.png.
         std::vector<std::string> names = SortedNames(t);
#ifdef _WIN32
         EXPECT_EQ(std::count(names.begin(), names.end(), "NOTE.PNG"), 0) << names.size();
         EXPECT_NE(ReadAll(JoinPath(t, "note.png")), outside);
#else
         EXPECT_EQ(ReadAll(JoinPath(t, "NOTE.PNG")), outside);
#endif
       }},
      {"note.png a folder holding a file",
       [&](const std::string &t) {
         ASSERT_TRUE(MakeDirectory(JoinPath(t, "note.png")));
         ASSERT_TRUE(WriteWholeFile(JoinPath(t, "note.png/inside.txt"), outside));
       },
       "note.png is a folder; unpack --force replaces only files",
       [&](const std::string &t) { EXPECT_EQ(ReadAll(JoinPath(t, "note.png/inside.txt")), outside); }},
      {"skin.ini a link to a file outside",
       [&](const std::string &t) {
         ASSERT_TRUE(WriteWholeFile(JoinPath(parent, "outside.ini"), outside));
         // The target is relative to the folder the link is in, so from the skin folder it leads
         // to outside.ini in parent. Had unpack written through the link, that file would show it.
         ASSERT_TRUE(MakeSymbolicLink("../outside.ini", JoinPath(t, "skin.ini")));
       },
       "skin.ini is a symbolic link; unpack --force replaces only files",
       [&](const std::string &t) {
         EXPECT_EQ(KindOfPath(JoinPath(t, "skin.ini")), PathKind::kLink);
         EXPECT_EQ(ReadAll(JoinPath(parent, "outside.ini")), outside);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = JoinPath(parent, "skin");
    ASSERT_TRUE(MakeDirectory(target));
    // A file whose name unpack does not write. It has to survive both a successful run and a
    // refused one.
    ASSERT_TRUE(WriteWholeFile(JoinPath(target, "mine.txt"), outside));
    c.setUp(target);
    // Taken after setUp, which may itself put outside.ini into parent; otherwise that file would
    // be mistaken for something left by unpack.
    std::vector<std::string> before = SortedNames(parent);
    std::string problems;
    EXPECT_EQ(Unpack(target, true, problems), c.problem == nullptr) << problems;
    if (c.problem) {
      EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
    }
    EXPECT_EQ(SortedNames(parent), before);  // no temporary folder left
    EXPECT_EQ(ReadAll(JoinPath(target, "mine.txt")), outside);
    c.leftAsItWas(target);
    // Target and outside file are cleared so that the next case starts with an empty folder. Where
    // no outside file was made there is simply nothing to remove.
    RemoveTree(target);
    RemoveFile(JoinPath(parent, "outside.ini"));
  }
}

// pack's output must be a plain file or nothing: a link to another file is
// refused and left pointing there; a device or a FIFO is refused at once,
// never opened and waited on.
TEST_F(SkintoolFiles, PackRefusesAnOutputThatIsNoPlainFile) {
  std::string folder = JoinPath(parent, "skin"), problems;
  ASSERT_TRUE(Unpack(folder, false, problems)) << problems;
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  ASSERT_TRUE(WriteWholeFile(JoinPath(parent, "other.dll"), other));
  struct Case {
    const char *name;
    std::string output;
    std::function<void()> setUp;
    const char *error;  // null: written
  };
  const Case cases[] = {
      {"a plain file", JoinPath(parent, "plain.dll"),
       [&] { ASSERT_TRUE(WriteWholeFile(JoinPath(parent, "plain.dll"), other)); }, nullptr},
      {"a link to another file", JoinPath(parent, "link.dll"),
       [&] { ASSERT_TRUE(MakeSymbolicLink("other.dll", JoinPath(parent, "link.dll"))); },
       "link.dll is a symbolic link; name the file itself"},
#ifdef _WIN32
      {"a device", "NUL", [] {}, "NUL is not a file"},
#else
      {"a FIFO", JoinPath(parent, "fifo.dll"),
       [&] { ASSERT_EQ(mkfifo(JoinPath(parent, "fifo.dll").c_str(), 0600), 0); }, "fifo.dll is not a file"},
      {"a device", "/dev/null", [] {}, "/dev/null is not a file"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    // Listed after setUp, so the output of the successful case, which stands there already as a
    // small file, is in both lists. A replacement changes its bytes and not the listing.
    std::vector<std::string> before = SortedNames(parent);
    std::string error;
    EXPECT_EQ(Pack(folder, c.output, error), c.error == nullptr) << error;
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_GT(ReadAll(c.output).size(), other.size());
    }
    EXPECT_EQ(SortedNames(parent), before);
    // Checked in each case, the link included: writing through link.dll would have changed this
    // file even if the link itself still stood.
    EXPECT_EQ(ReadAll(JoinPath(parent, "other.dll")), other);
  }
}

// Names of any script: on Windows the wide-character calls, not the ANSI
// code page, which has no letter for ☺ or ж.
TEST_F(SkintoolFiles, NamesOfAnyScriptUnpackAndPack) {
  // The names are spelled as UTF-8 bytes so that they do not depend on how the compiler reads the
  // source. The second name adds spaces and quotes to a letter beyond ASCII.
  for (const char *name : {"skin \xE2\x98\xBA \xD0\xB6", "sk\xC3\xB6n 'one'"}) {
    SCOPED_TRACE(name);
    std::string folder = JoinPath(parent, name), output = folder + ".dll", problems, error;
    ASSERT_TRUE(Unpack(folder, false, problems)) << problems;
    // Unpacks a second time over its own output, which shows that the existing files are found
    // again under these names and can be replaced.
    ASSERT_TRUE(Unpack(folder, true, problems)) << problems;
    EXPECT_EQ(SortedNames(folder),
              (std::vector<std::string>{"buttons.png", "glyphs.png", "icons.png", "note.png", "skin.ini"}));
    EXPECT_TRUE(Pack(folder, output, error)) << error;
    EXPECT_EQ(ResourcesOf(ReadAll(output)).size(), ResourcesOf(ReadAll(library)).size());
    std::string names;
    for (const std::string &n : SortedNames(parent)) names += n + "|";
    // The listing of parent as one string: the folder, then the packed file, whose name sorts
    // behind it because it is longer. A name spoiled by a code page or a temporary left behind
    // would change it.
    EXPECT_EQ(names, std::string(name) + "|" + name + ".dll|");
    RemoveTree(folder);
    RemoveFile(output);
  }
}

// The container rules pack holds where the DLL's lenient decoder takes
// the file: whole palette entries as many as the pixels index, palette
// before data, chunk types of four ASCII letters (each boundary of the
// letters' ranges, escaped when quoted).
TEST(HostPng, RefusesWhatThePngFormatForbidsBeforeConverting) {
  const Bytes raw = {0, 0, 1, 0, 1, 0};  // 2 x 2 indices, filter None
  const Bytes palette = {255, 0, 255, 10, 20, 30};
  auto withChunk = [&](const char *type) {
    // The extra chunk sits between palette and image data, at byte 51: 8 of signature, 25 of IHDR
    // and 18 of a PLTE with two entries. The message about the type aA@z quotes this offset.
    return PngBuilder().Signature().Ihdr(2, 2, 8, 3).Plte(palette).Chunk(type, {}).Idat(ZlibStored(raw)).Iend().bytes;
  };
  auto palettePng = [&](uint8_t depth, const Bytes &plte) {
    // 0x40 is 01000000 in binary: at 1 bit it reads as 0, 1 and at 2 bits as 1, 0, so the two
    // entries of the palette suffice in either case.
    Bytes rows = depth == 8 ? raw : Bytes{0, 0x40, 0, 0x40};  // indices 0 and 1 at 1 or 2 bits
    return PngBuilder().Signature().Ihdr(2, 2, depth, 3).Plte(plte).Idat(ZlibStored(rows)).Iend().bytes;
  };
  const struct {
    const char *name;
    Bytes file;
    const char *problem;  // null: converted
  } cases[] = {
      {"a palette image", palettePng(8, palette), nullptr},
      {"an ancillary chunk aAZz", withChunk("aAZz"), nullptr},
      {"an ancillary chunk zAZa", withChunk("zAZa"), nullptr},
      {"a PLTE of 7 bytes", palettePng(8, Bytes{255, 0, 255, 10, 20, 30, 40}),
       "the PLTE chunk holds 7 bytes; expected whole 3-byte entries"},
      {"a PLTE of 5 bytes", palettePng(8, Bytes{255, 0, 255, 10, 20}),
       "the PLTE chunk holds 5 bytes; expected whole 3-byte entries"},
      {"an empty PLTE", palettePng(8, Bytes{}), "the PLTE chunk holds 0 entries; expected 1 to 256"},
      {"256 entries", palettePng(8, Bytes(768, 7)), nullptr},
      {"257 entries", palettePng(8, Bytes(771, 7)), "the PLTE chunk holds 257 entries; expected 1 to 256"},
      {"2 entries at 1 bit", palettePng(1, palette), nullptr},
      {"3 entries at 1 bit", palettePng(1, Bytes(9, 7)),
       "the PLTE chunk holds 3 entries; expected 1 to 2 for 1-bit pixels"},
      {"a PLTE after IDAT",
       PngBuilder().Signature().Ihdr(2, 2, 8, 3).Idat(ZlibStored(raw)).Plte(palette).Iend().bytes,
       "a PLTE chunk after the first PLTE or after IDAT"},
      {"a type with @", withChunk("aA@z"), "the chunk at byte 51 is of type aA@z; a chunk type is four ASCII letters"},
      {"a type with [", withChunk("aA[z"), "is of type aA[z;"},
      {"a type with `", withChunk("`AZz"), "is of type `AZz;"},
      {"a type with {", withChunk("aAZ{"), "is of type aAZ{;"},
      {"a type with a NUL and a byte past ASCII", withChunk("A\0B\xE9"), "is of type A\\x00B\\xE9;"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HostPng host;
    std::string problem;
    // A file that passes the container rules must also be marked as converted; a refused one must
    // name the rule it breaks, not just fail.
    EXPECT_EQ(MakeHostPng(c.file, 3, 2, 2, host, problem), c.problem == nullptr) << problem;
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    } else {
      EXPECT_TRUE(host.converted);
    }
  }
}

// What a message quotes from outside: printable ASCII and whole UTF-8
// characters from U+00A0 kept, every other byte escaped, each boundary on
// both sides.
TEST(OutsideText, KeepsPrintableTextAndEscapesEveryOtherByte) {
  // Escapes have the form \xHH, and a backslash in the text is doubled, so a quoted backslash
  // cannot be mistaken for the start of an escape. The vertical bar in many rows separates the
  // last sequence refused or taken from its neighbour on the other side of the boundary.
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {std::string("A\0B", 3), "A\\x00B"},
      {"\x1F \x7E\x7F", "\\x1F ~\\x7F"},
      {"a\\b", "a\\\\b"},
      {"\xC2\x9F|\xC2\xA0", "\\xC2\\x9F|\xC2\xA0"},                        // C1 control, no-break space
      {"\xC1\xBF|\xC0\x80", "\\xC1\\xBF|\\xC0\\x80"},                      // overlong
      {"\xE0\x9F\xBF|\xE0\xA0\x80", "\\xE0\\x9F\\xBF|\xE0\xA0\x80"},      // overlong, U+0800
      {"\xED\x9F\xBF|\xED\xA0\x80", "\xED\x9F\xBF|\\xED\\xA0\\x80"},      // U+D7FF, a surrogate
      {"\xF4\x8F\xBF\xBF|\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF|\\xF4\\x90\\x80\\x80"},  // U+10FFFF, past it
      {"\xE2\x98\xBA|\xE2\x98", "\xE2\x98\xBA|\\xE2\\x98"},               // whole, cut at the end
      {"\xD0\xB6\xD0", "\xD0\xB6\\xD0"},
  };
  // Compared whole, since a fragment would not show a byte that was dropped or added at the ends.
  for (const auto &c : cases) EXPECT_EQ(EscapedText(c.bytes), c.shown);
}

// A type and a name from a library, with a NUL, a control and a
// backslash, quoted whole and escaped in check's line and info's listing,
// never cut.
TEST_F(SkintoolFiles, ResourceNamesFromALibraryAreQuotedEscaped) {
  Bytes skin = ReadAll(library);
  std::vector<PeResourceData> resources;
  // Takes the library's resources over with their data, language and code page, so that the packed
  // copy differs only by the odd one added below. The single expected line depends on that.
  for (const PeResource &r : ParsePeImage(skin.data(), skin.size()).resources)
    resources.push_back({r.type, r.name, r.language, r.codePage,
                         Bytes(skin.begin() + long(r.dataOffset), skin.begin() + long(r.dataOffset + r.size))});
  PeResourceData odd;
  odd.type.isId = odd.name.isId = false;
  // The lengths are given because a zero byte would otherwise end the text: four bytes for the
  // type, three for the name. Both keys are marked as names, not ids.
  odd.type.name.assign("A\0B\x01", 4);
  odd.name.name.assign("N\0\\", 3);
  odd.data = Bytes(4, 0);
  resources.push_back(odd);
  Bytes packed;
  std::string error;
  ASSERT_TRUE(PeReplaceResources(skin, resources, packed, error)) << error;
  EXPECT_TRUE(ReportsExactly(CheckBytes(packed, true), {"unexpected resource A\\x00B\\x01 N\\x00\\\\"}));
  std::string path = JoinPath(parent, "odd.dll");
  ASSERT_TRUE(WriteWholeFile(path, packed));
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunCommand(RunInfo, {path}), 0);
  std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("  A\\x00B\\x01   N\\x00\\\\  "), std::string::npos) << listing;
  // The listing may not contain a raw zero byte anywhere, not only in the place looked at above;
  // one would cut the line short for many readers of the output.
  EXPECT_EQ(listing.find('\0'), std::string::npos);
}

// A folder judged by its names before a file is read: the files of its
// kind read, every other passed over with a note, and the refusals in
// words that name the cause; the bound on names taken and one more
// refused.
TEST(FolderPlan, ReadsOnlyTheFilesOfItsKindAndNamesWhatItPassesOver) {
  // Stands in alphabetical order, the order in which the plan is expected to list the files to
  // read, as it is compared with the plan directly.
  const std::vector<std::string> skin = {"buttons.png", "glyphs.png", "icons.png", "note.png", "skin.ini"};
  auto with = [](std::vector<std::string> names, size_t others, const char *stem) {
    // The added names are made in numeric order, but the notes are expected to list them
    // alphabetically: other10.txt comes right after other1.txt and ahead of other2.txt.
    for (size_t i = 0; i < others; ++i) names.push_back(stem + std::to_string(i) + ".txt");
    return names;
  };
  const struct {
    const char *name;
    std::vector<std::string> listing;
    LibraryKind kind;
    size_t read;
    std::vector<std::string> notes;
    const char *refusal;
  } cases[] = {
      {"a skin and 10,000 other files", with(skin, 10000, "other"), LibraryKind::kSkin, 5,
       {"ignored 10000 files: other0.txt, other1.txt, other10.txt and 9997 more (a skin folder holds note.png, "
        "icons.png, glyphs.png, buttons.png and skin.ini)"},
       ""},
      {"a skin beside pictures", {"note.png", "8001.png", "8121.png"}, LibraryKind::kSkin, 1,
       {"ignored 2 files: 8001.png, 8121.png (emoticon pictures beside a skin's files: the folder packs as a skin)"},
       ""},
      {"pictures and numbers past them", {"8001.png", "8121.png", "8000.png", "8122.png"}, LibraryKind::kEmoticons, 2,
       {"ignored 2 files: 8000.png, 8122.png (the pictures of an emoticon library are 8001.png to 8121.png)"}, ""},
      {"names at the bound", with(skin, kFolderNameLimit - 5, "x"), LibraryKind::kSkin, 5, {}, ""},
      {"one name past the bound", with(skin, kFolderNameLimit - 4, "x"), LibraryKind::kUnknown, 0, {},
       "holds more than 100000 files, more than pack looks through"},
      {"neither kind", {"Note.png", "skin.txt"}, LibraryKind::kUnknown, 0, {},
       NeitherFolderKind()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FolderPlan plan = PlanFolder(c.listing);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.read.size(), c.read);
    if (c.kind == LibraryKind::kSkin && c.read == 5) {
      EXPECT_EQ(plan.read, skin);
    }
    // The row at the bound gives no notes in the table although its many other files are passed
    // over; for a listing that long the notes are left unchecked. For short listings an empty
    // table entry really means that there are none.
    if (!c.notes.empty() || c.listing.size() < 1000) {
      EXPECT_EQ(plan.notes, c.notes);
    }
    if (*c.refusal) {
      // The refusal must begin with the given words; what follows them is free. An empty entry
      // means that the folder must not be refused.
      EXPECT_EQ(plan.refusal.find(c.refusal), 0u) << plan.refusal;
    } else {
      EXPECT_EQ(plan.refusal, "");
    }
  }
}

// pack of a skin folder among hundreds of other files: the skin packs,
// and the others are one note each kind.
TEST_F(SkintoolFiles, PackReadsOnlyTheFilesOfTheFoldersKind) {
  std::string folder = JoinPath(parent, "skin"), problems, error;
  ASSERT_TRUE(Unpack(folder, false, problems)) << problems;
  // Empty files with no suffix, x0 to x299. In the note x10 follows x1, as in an alphabetical
  // listing, and 300 less the three named leaves 297.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(WriteNewFile(JoinPath(folder, "x" + std::to_string(i)), {}, error));
  // An emoticon picture's name on a file with no bytes. It is no PNG, so the packing could not
  // succeed if the file were read and converted; the run shows that the name alone decides.
  ASSERT_TRUE(WriteNewFile(JoinPath(folder, "8001.png"), {}, error));
  PackRequest request{folder, JoinPath(parent, "skin.dll"), library};
  PackOutcome outcome;
  LibraryKind kind;
  ASSERT_TRUE(PackFolderToFile(request, outcome, kind)) << outcome.error << Joined(outcome.problems);
  std::string notes = Joined(outcome.notes);
  EXPECT_NE(notes.find("ignored 300 files: x0, x1, x10 and 297 more"), std::string::npos) << notes;
  EXPECT_NE(notes.find("ignored 1 file: 8001.png (emoticon pictures beside"), std::string::npos) << notes;
}

// The reader's refusals, each with its reason, and its limit taken and one
// byte more refused.
TEST(SkintoolFileIo, ReadWholeFileRefusesWhatIsNoFileOrTooLarge) {
  std::string dir = TempPath("dir"), file = TempPath("file");
  ASSERT_TRUE(MakeDirectory(dir));
  // 100 bytes, read once with a limit of 100 and once with 99, so both sides of the limit are
  // covered by one file.
  ASSERT_TRUE(WriteWholeFile(file, Bytes(100, 7)));
  const struct {
    const char *name;
    std::string path;
    size_t limit;
    const char *reason;  // null: read
  } cases[] = {
      {"a file at the limit", file, 100, nullptr},
      {"a file one byte over", file, 99, "larger than 99 bytes"},
      {"nothing there", TempPath("missing"), SIZE_MAX, "No such file or directory"},
      {"a folder", dir, SIZE_MAX, ""},
#ifdef _WIN32
      {"a device", "NUL", SIZE_MAX, "not a regular file"},
#else
      {"a device", "/dev/null", SIZE_MAX, "not a regular file"},
#endif
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes;
    std::string reason;
    EXPECT_EQ(ReadWholeFile(c.path, bytes, &reason, c.limit), c.reason == nullptr) << reason;
    if (c.reason) {
      // The folder's row has an empty fragment, which is found in any text, because the system's
      // wording differs between platforms. The next line makes up for it by asking that some
      // reason be given.
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      EXPECT_FALSE(reason.empty());
      // A refused read must leave no bytes, not even the part that fitted under the limit, so a
      // caller cannot take a cut file for a whole one.
      EXPECT_TRUE(bytes.empty());
    } else {
      EXPECT_EQ(bytes, Bytes(100, 7));
    }
  }
  RemoveFile(file);
  RemoveEmptyDirectory(dir);
}

}  // namespace
