// skintool.exe runs a library's code in a process of its own, within a time
// limit: a crash, a hang or an import that does not resolve, in a library
// checked, previewed or in pack's template, is a finding naming the call and the
// cause, with status 1 and nothing left beside the output. The libraries
// are copies of brevane.dll whose code is patched, their data left sound.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/pe_write.h"
#include "tests/support/png_builder.h"
#include "tests/support/skin_library.h"
#include "tests/support/temp_path.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/pack.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/library_runner.h"

namespace {

std::string TempPath(const std::string &stem) {
  static int serial = 0;
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return TestTempPrefix() + "guarded_" + test->name() + "_" + stem + "_" + std::to_string(serial++);
}

int RunCommand(int (*command)(int, char **), std::vector<std::string> args, std::string &out) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = command(int(argv.size()), argv.data());
  out = testing::internal::GetCapturedStdout();
  out += testing::internal::GetCapturedStderr();
  return status;
}

std::vector<std::string> NamesIn(const std::string &dir) {
  std::vector<std::string> names;
  std::string reason;
  EXPECT_TRUE(ListDirectory(dir, names, reason)) << reason;
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveFolder(const std::string &dir) {
  std::vector<std::string> names;
  std::string reason;
  if (ListDirectory(dir, names, reason))
    for (const std::string &name : names) RemoveFile(dir + "/" + name);
  RemoveEmptyDirectory(dir);
}

// The file offset of an address in the image.
size_t OffsetOf(const PeImage &pe, uint32_t rva) {
  for (const PeSection &s : pe.sections)
    if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) return s.rawOffset + (rva - s.virtualAddress);
  ADD_FAILURE() << "no section holds " << rva;
  return 0;
}

uint32_t ExportRva(const char *name) {
  HMODULE module = LoadLibraryA(BesideTestProgram("brevane.dll").c_str());
  EXPECT_TRUE(module);
  uint32_t rva = uint32_t(reinterpret_cast<const BYTE *>(GetProcAddress(module, name)) -
                          reinterpret_cast<const BYTE *>(module));
  FreeLibrary(module);
  return rva;
}

void Patch(Bytes &dll, uint32_t rva, std::vector<uint8_t> code) {
  PeImage pe = ParsePeImage(dll.data(), dll.size());
  std::copy(code.begin(), code.end(), dll.begin() + long(OffsetOf(pe, rva)));
}

uint32_t EntryPointRva(const Bytes &dll) {
  PeImage pe = ParsePeImage(dll.data(), dll.size());
  size_t at = pe.optionalHeaderOffset + 16;  // AddressOfEntryPoint
  return uint32_t(dll[at]) | uint32_t(dll[at + 1]) << 8 | uint32_t(dll[at + 2]) << 16 | uint32_t(dll[at + 3]) << 24;
}

const std::vector<uint8_t> kIllegalInstruction = {0x0F, 0x0B};  // ud2
const std::vector<uint8_t> kEndlessLoop = {0xEB, 0xFE};         // jmp to itself
const std::vector<uint8_t> kEndlessRecursion = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};  // call itself

struct CraftedTemplate {
  const char *name;
  std::function<void(Bytes &)> patch;
  const char *finding;  // in check's and pack's output
  Rule rule;            // the one it breaks
};

const CraftedTemplate kCrafted[] = {
    {"GetPNGSkin begins with an illegal instruction",
     [](Bytes &b) { Patch(b, ExportRva("GetPNGSkin"), kIllegalInstruction); },
     "GetPNGSkin(25000) raised an illegal instruction (0xC000001D)", Rule::kCodeNoException},
    {"GetPNGSkin never returns", [](Bytes &b) { Patch(b, ExportRva("GetPNGSkin"), kEndlessLoop); },
     " did not return within 5 seconds; skintool stopped it", Rule::kCodeReturns},
    {"GetPNGSkin calls itself without end", [](Bytes &b) { Patch(b, ExportRva("GetPNGSkin"), kEndlessRecursion); },
     "GetPNGSkin(25000) raised a stack overflow (0xC00000FD)", Rule::kCodeNoException},
    {"GetRectangle begins with an illegal instruction",
     [](Bytes &b) { Patch(b, ExportRva("GetRectangle"), kIllegalInstruction); },
     "GetRectangle(25010) raised an illegal instruction (0xC000001D)", Rule::kCodeNoException},
    {"DllMain begins with an illegal instruction",
     [](Bytes &b) { Patch(b, EntryPointRva(b), kIllegalInstruction); },
     "loading it (its DllMain) raised an illegal instruction (0xC000001D)", Rule::kCodeNoException},
};

// The one finding the running check makes of a library file; a failure,
// and a finding of no rule, unless it makes exactly one.
Finding OnlyFinding(const std::string &path) {
  Library library;
  std::string error;
  EXPECT_TRUE(OpenLibraryFile(path, library, error)) << error;
  FindingList found = CheckLibrary(library, &SkintoolLibraryRunner()).violations;
  if (found.Total() == 1) return found.shown[0];
  ADD_FAILURE() << found.Total() << " findings, expected one";
  return Finding();
}
Rule CheckedRule(const std::string &path) { return OnlyFinding(path).rule; }

Bytes Crafted(const CraftedTemplate &c) {
  Bytes dll;
  EXPECT_TRUE(ReadWholeFile(BesideTestProgram("brevane.dll"), dll));
  c.patch(dll);
  EXPECT_TRUE(PeStoreChecksum(dll));
  return dll;
}

TEST(GuardedRun, ACrashOrAHangIsAFindingNamingTheCallAndLeavesNothingBehind) {
  std::string folder = TempPath("folder"), out;
  ASSERT_EQ(RunCommand(RunUnpack, {BesideTestProgram("brevane.dll"), folder}, out), 0) << out;
  for (const CraftedTemplate &c : kCrafted) {
    SCOPED_TRACE(c.name);
    std::string dir = TempPath("out");
    ASSERT_TRUE(MakeDirectory(dir));
    std::string crafted = dir + "/crafted.dll";
    ASSERT_TRUE(WriteWholeFile(crafted, Crafted(c)));

    EXPECT_EQ(RunCommand(RunCheck, {crafted}, out), 1);
    EXPECT_NE(out.find(c.finding), std::string::npos) << out;
    EXPECT_NE(out.find("1 violation"), std::string::npos) << out;
    EXPECT_STREQ(RuleOf(CheckedRule(crafted)).id, RuleOf(c.rule).id);
    // As data it is sound: only its code is at fault.
    EXPECT_EQ(RunCommand(RunCheck, {crafted, "--no-run"}, out), 0) << out;
    EXPECT_NE(out.find("note: the library's code not run (--no-run)"), std::string::npos) << out;

    // Data at fault as well: the code is not run at all.
    Bytes damaged = Crafted(c);
    damaged[ParsePeImage(damaged.data(), damaged.size()).optionalHeaderOffset + kPeOptionalChecksumOffset] ^= 1;
    std::string damagedPath = dir + "/damaged.dll";
    ASSERT_TRUE(WriteWholeFile(damagedPath, damaged));
    EXPECT_EQ(RunCommand(RunCheck, {damagedPath}, out), 1);
    EXPECT_NE(out.find("PE checksum: got"), std::string::npos) << out;
    EXPECT_NE(out.find("note: the library's code not run: it runs once the checks above pass"), std::string::npos)
        << out;
    EXPECT_EQ(out.find(c.finding), std::string::npos) << out;
    RemoveFile(damagedPath);

    EXPECT_EQ(RunCommand(RunPack, {folder, "-o", dir + "/skin.dll", "--template", crafted}, out), 1);
    EXPECT_NE(out.find(c.finding), std::string::npos) << out;
    EXPECT_EQ(RunCommand(RunPreview, {crafted, "-o", dir + "/note.png"}, out), 1);
    EXPECT_NE(out.find(c.finding), std::string::npos) << out;
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"crafted.dll"}) << "no output, no temporary file";
    RemoveFolder(dir);
  }
  RemoveFolder(folder);
}

// Windows refuses to load it (with a dialog, but for SEM_FAILCRITICALERRORS);
// Wine loads it and ends the call that reaches the missing function. Either
// way it is one finding, at once, whatever the data checks make of it.
TEST(GuardedRun, AnImportThatDoesNotResolveIsAFindingWithoutADialog) {
  Bytes dll;
  ASSERT_TRUE(ReadWholeFile(BesideTestProgram("brevane.dll"), dll));
  const char name[] = "CreateDIBSection";
  auto at = std::search(dll.begin(), dll.end(), name, name + sizeof name);
  ASSERT_NE(at, dll.end());
  at[sizeof name - 2] = 'X';
  ASSERT_TRUE(PeStoreChecksum(dll));
  std::string path = TempPath("import") + ".dll";
  ASSERT_TRUE(WriteWholeFile(path, dll));
  {
    Library library;
    std::string error;
    ASSERT_TRUE(OpenLibraryFile(path, library, error)) << error;
    const LibraryRunner &runner = SkintoolLibraryRunner();
    void *code = nullptr;
    CodeFault fault;
    if (!runner.load(library, code, fault)) {
      EXPECT_EQ(fault.text.rfind("does not load (error 127", 0), 0u) << fault.text;
      EXPECT_EQ(fault.rule, Rule::kLoads);
    } else {
      HBITMAP bitmap = nullptr;
      CodeFault failure;
      EXPECT_FALSE(runner.getPngSkin(code, 25000, bitmap, failure));
      EXPECT_EQ(failure.text, "GetPNGSkin(25000) raised a call to a function the system lacks (0x80000100)");
      EXPECT_EQ(failure.rule, Rule::kCodeNoException);
      runner.release(code);
    }
  }
  std::string out;
  EXPECT_EQ(RunCommand(RunCheck, {path}, out), 1) << out;
  RemoveFile(path);
}

// Skins built from the skin's sources with one export or the entry point
// replaced (crafted/faults.cpp): sound as data, their code at fault against
// what the host's call expects of it.
struct CraftedFault {
  const char *library;  // beside the test program
  const char *finding;
  Rule rule;
};
const CraftedFault kCodeFaults[] = {
    {"crafted_rect_null.dll", "GetRectangle(25010) returned NULL, expected the RECT pointer it was given",
     Rule::kRectReturned},
    {"crafted_rect_overrun.dll",
     "GetRectangle(25010) wrote outside the RECT it was given: 16 bytes past its end, expected its 16 bytes only",
     Rule::kRectWritesInside},
    {"crafted_rect_null_without_record.dll",
     "GetRectangle(25000) returned NULL, expected the RECT pointer it was given", Rule::kRectReturned},
    {"crafted_rect_without_record.dll",
     "GetRectangle(25000) gives 0, 0, 0, 0 (and 13 more ids), expected the RECT left as it was: 25000 is no DORV_DIM "
     "record of the skin",
     Rule::kRecordAsStored},
    {"crafted_marks_max.dll",
     "GetMarksCount(25000) gives 2147483647 (and 25 more ids), expected 0 for every id from 25000 to 25025",
     Rule::kMarksCount},
    {"crafted_bottom_up.dll",
     "GetPNGSkin(25000) gave a bottom-up DIB section (its first row in memory is the picture's bottom row)",
     Rule::kBitmapTopDown},
    {"crafted_prints.dll",
     "loading it (its DllMain) wrote 20 bytes to its standard output or error, \"crafted skin loaded\\x0A\"; a skin "
     "writes nothing",
     Rule::kCodeWritesNothing},
    {"crafted_starts_process.dll", "loading it (its DllMain) started a process; skintool ended it, as a skin starts none",
     Rule::kCodeStartsNoProcess},
};

// The ids of the running processes of that program.
std::set<DWORD> ProcessesOf(const char *program) {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (_stricmp(entry.szExeFile, program) == 0) ids.insert(entry.th32ProcessID);
  CloseHandle(snapshot);
  return ids;
}

TEST(GuardedRun, CodeThatBreaksTheHostsCallsIsRefusedByCheckAndPackAlike) {
  std::string folder = TempPath("folder"), out;
  ASSERT_EQ(RunCommand(RunUnpack, {BesideTestProgram("brevane.dll"), folder}, out), 0) << out;
  const std::set<DWORD> before = ProcessesOf("hostname.exe");  // what crafted_starts_process starts
  for (const CraftedFault &c : kCodeFaults) {
    SCOPED_TRACE(c.library);
    std::string dir = TempPath("out");
    ASSERT_TRUE(MakeDirectory(dir));
    std::string crafted = dir + "/" + c.library;
    Bytes dll;
    ASSERT_TRUE(ReadWholeFile(BesideTestProgram(c.library), dll));
    ASSERT_TRUE(WriteWholeFile(crafted, dll));

    EXPECT_EQ(RunCommand(RunCheck, {crafted, "--no-run"}, out), 0) << out;
    EXPECT_EQ(RunCommand(RunCheck, {crafted}, out), 1);
    EXPECT_NE(out.find(std::string(c.library) + ": " + c.finding), std::string::npos) << out;
    EXPECT_NE(out.find("1 violation"), std::string::npos) << out;
    EXPECT_STREQ(RuleOf(CheckedRule(crafted)).id, RuleOf(c.rule).id);
    EXPECT_EQ(RunCommand(RunPack, {folder, "-o", dir + "/skin.dll", "--template", crafted}, out), 1);
    EXPECT_NE(out.find(c.finding), std::string::npos) << out;
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{c.library}) << "no output, no temporary file";
    RemoveFolder(dir);
  }
  std::set<DWORD> after = ProcessesOf("hostname.exe");
  for (DWORD id : before) after.erase(id);
  EXPECT_TRUE(after.empty()) << after.size() << " processes the library started outlived the commands";
  RemoveFolder(folder);
}

// The export name table out of order: the data checks refuse it, and the
// running check must too, since the loader's search by name misses what
// the host calls. The reader's refusal comes first, so the runner is given
// the library's bytes with the reading made before the swap.
TEST(GuardedRun, ExportsTheLoaderCannotFindByNameAreRefused) {
  Bytes dll;
  ASSERT_TRUE(ReadWholeFile(BesideTestProgram("brevane.dll"), dll));
  PeImage pe = ParsePeImage(dll.data(), dll.size());
  auto u32 = [&](size_t at) {
    return uint32_t(dll[at]) | uint32_t(dll[at + 1]) << 8 | uint32_t(dll[at + 2]) << 16 | uint32_t(dll[at + 3]) << 24;
  };
  size_t directory = OffsetOf(pe, u32(pe.optionalHeaderOffset + 96));  // data directory 0, of PE32
  ASSERT_EQ(u32(directory + 0x18), 3u) << "GetMarksCount, GetPNGSkin, GetRectangle";
  // The first and the last name swapped, each with its ordinal: every name
  // still leads to its function, but a binary search misses two of three.
  size_t names = OffsetOf(pe, u32(directory + 0x20)), ordinals = OffsetOf(pe, u32(directory + 0x24));
  std::swap_ranges(dll.begin() + long(names), dll.begin() + long(names) + 4, dll.begin() + long(names) + 8);
  std::swap_ranges(dll.begin() + long(ordinals), dll.begin() + long(ordinals) + 2, dll.begin() + long(ordinals) + 4);
  std::string path = TempPath("unsorted") + ".dll";
  ASSERT_TRUE(WriteWholeFile(path, dll));
  {
    Library library;
    std::string error;
    void *code = nullptr;
    EXPECT_FALSE(OpenLibraryFile(path, library, error));
    library.path = path;
    library.bytes = dll;
    library.isPe = true;
    library.pe = pe;  // as read before the names were swapped
    CodeFault fault;
    EXPECT_FALSE(SkintoolLibraryRunner().load(library, code, fault));
    EXPECT_EQ(fault.text, "its exports cannot be called: GetProcAddress finds no GetMarksCount, GetRectangle, as "
                          "the host calls it (the export names must be in ascending order)");
    EXPECT_EQ(fault.rule, Rule::kExports);
  }
  std::string out;
  EXPECT_EQ(RunCommand(RunCheck, {path}, out), 1) << out;
  RemoveFile(path);
}

// Loading has a limit of its own, longer than a call's.
TEST(GuardedRun, ADllMainThatNeverReturnsIsStoppedAtTheLoadLimit) {
  Finding hung = OnlyFinding(BesideTestProgram("crafted_load_hangs.dll"));
  EXPECT_STREQ(RuleOf(hung.rule).id, RuleOf(Rule::kCodeReturns).id);
  EXPECT_EQ(FindingText(hung), "loading it (its DllMain) did not return within 20 seconds; skintool stopped it");
}

// The most bits a reply carries, 64 MB, and one row more: the first comes
// over and is judged as an image, the second is refused unsent.
TEST(GuardedRun, ABitmapOfTheMostBitsIsTakenAndOneRowMoreIsRefused) {
  const CraftedFault kLimits[] = {
      {"crafted_bits_at_limit.dll", "RCDATA 25000 (note image): GetPNGSkin gives 32768 x 512 at 32 bits, expected 200 x 200 at 24",
       Rule::kNone},  // judged as an image, among the image's other findings
      {"crafted_bits_past_limit.dll", "GetPNGSkin(25000) gave a bitmap of 32768 x 513 at 32 bits, larger than any skin image by far",
       Rule::kImageBitmap},
  };
  for (const CraftedFault &c : kLimits) {
    SCOPED_TRACE(c.library);
    std::string out;
    EXPECT_EQ(RunCommand(RunCheck, {BesideTestProgram(c.library)}, out), 1);
    EXPECT_NE(out.find(std::string(c.library) + ": " + c.finding), std::string::npos) << out;
    if (c.rule != Rule::kNone) EXPECT_STREQ(RuleOf(CheckedRule(BesideTestProgram(c.library))).id, RuleOf(c.rule).id);
  }
}

// A path beyond the ANSI code page reaches the guarded process and the data
// file loader whole: UTF-8 in the portable code, UTF-16 at the system.
TEST(GuardedRun, ALibraryAtAPathOutsideTheCodePageLoadsByBothRunners) {
  const std::string name = TempPath("skin") + "-\xC3\x9C\xC3\xB1\xC3\xAF\xE6\x97\xA5\xE6\x9C\xAC.dll";  // Üñï日本
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, nullptr, 0);
  ASSERT_GT(units, 0);
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, &wide[0], units);
  const std::string built = BesideTestProgram("brevane.dll");
  const std::wstring from(built.begin(), built.end());  // the build's path is ASCII
  ASSERT_TRUE(CopyFileW(from.c_str(), wide.c_str(), FALSE));
  Bytes dll;
  ASSERT_TRUE(ReadWholeFile(built, dll));
  for (const LibraryRunner *runner : {&SkintoolLibraryRunner(), &SkintoolDataRunner()}) {
    SCOPED_TRACE(runner->runsLibraryCode ? "its own code" : "as data");
    Library library;
    std::string error;
    CodeFault failure;
    ASSERT_TRUE(OpenLibraryBytes(name, dll, library, error)) << error;
    void *code = nullptr;
    ASSERT_TRUE(runner->load(library, code, failure)) << failure.text;
    HBITMAP bitmap = nullptr;
    EXPECT_TRUE(runner->getPngSkin(code, 25000, bitmap, failure)) << failure.text;
    EXPECT_TRUE(bitmap);
    if (bitmap) DeleteObject(bitmap);
    runner->release(code);
  }
  EXPECT_TRUE(DeleteFileW(wide.c_str()));
}

}  // namespace

#endif  // _WIN32
