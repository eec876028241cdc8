// The PE reader and writer over crafted copies of the built skin library:
// each header or resource-directory fault is refused by ParsePeImage with
// its own reason, the writer makes nothing of it, and every command that
// takes a library (info, check, unpack, pack's template) prints that reason
// and exits with status 1. The copies are made here by patching bytes of
// the built DLL.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/pe_write.h"
#include "tests/support/png_builder.h"
#include "tests/support/skin_library.h"
#include "tests/support/temp_path.h"
#include "tools/skinkit/library.h"
#include "tools/skinkit/check.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/skin_imports.h"
#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::string BuiltSkin() {
#ifdef _WIN32
  return BesideTestProgram("brevane.dll");
#else
  return BREVANE_SOURCE_DIR "/build/windows/bin/brevane.dll";
#endif
}

// Unique to the process and the test, so that a run left behind by a
// failure cannot stand in the way of the next.
std::string TempPath(const std::string &stem) {
  static int serial = 0;
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return TestTempPrefix() + "pe_" + test->name() + "_" + stem + "_" + std::to_string(serial++);
}

uint32_t Get32(const Bytes &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Set32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Set16(Bytes &b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// Offsets into the optional header and a section header.
constexpr size_t kOptImageBase = 28, kOptSectionAlignment = 32, kOptFileAlignment = 36, kOptSizeOfImage = 56,
                 kOptSizeOfHeaders = 60;
constexpr size_t kSecVirtualSize = 8, kSecVirtualAddress = 12, kSecRawOffset = 20;
constexpr size_t kDirImport = 1;

size_t SectionHeader(const PeImage &image, const char *name) {
  for (size_t i = 0; i < image.sections.size(); ++i)
    if (image.sections[i].name == name) return image.sectionTableOffset + 40 * i;
  ADD_FAILURE() << "no section " << name;
  return 0;
}
// The resource directory's root table in the file: the built library's
// directory starts its section.
size_t ResourceRoot(const PeImage &image) {
  for (const PeSection &s : image.sections)
    if (s.name == ".rsrc") return s.rawOffset;
  ADD_FAILURE() << "no .rsrc";
  return 0;
}
size_t ExportDirectory(const PeImage &image) {
  uint32_t rva = 0;
  for (const PeSection &s : image.sections)
    if (s.name == ".edata") rva = s.virtualAddress;
  for (const PeSection &s : image.sections)
    if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) return s.rawOffset + (rva - s.virtualAddress);
  ADD_FAILURE() << "no export directory";
  return 0;
}

// The file offset of an RVA in the built library (sections found by name
// above, so that the tests do not lean on the reader they test).
size_t FileOffset(const PeImage &image, uint32_t rva) {
  for (const PeSection &s : image.sections)
    if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) return s.rawOffset + (rva - s.virtualAddress);
  ADD_FAILURE() << "RVA " << rva << " in no section";
  return 0;
}
// The first import descriptor, the one of GDI32.dll in the built library.
size_t ImportDescriptor(const Bytes &b, const PeImage &image) {
  return FileOffset(image, Get32(b, image.directoriesOffset + 8 * kDirImport));
}
// Where `text` first stands in the file.
size_t Find(const Bytes &b, const std::string &text) {
  for (size_t i = 0; i + text.size() <= b.size(); ++i)
    if (std::equal(text.begin(), text.end(), b.begin() + long(i))) return i;
  ADD_FAILURE() << "no " << text;
  return 0;
}
void Replace(Bytes &b, const std::string &from, const std::string &to) {
  size_t at = Find(b, from);
  std::copy(to.begin(), to.end(), b.begin() + long(at));
}

struct Crafted {
  const char *name;
  std::function<void(Bytes &, const PeImage &)> patch;
  const char *reason;  // a fragment of the one line that refuses it
};

const Crafted kCrafted[] = {
    {"short optional header", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset + 16, 0); },
     "optional header of 0 bytes, at least 96 expected"},
    {"optional header past the end",
     [](Bytes &b, const PeImage &im) { b.resize(im.optionalHeaderOffset + 40); },
     "optional header of 224 bytes runs past the end of the file"},
    {"file alignment 1", [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 1); },
     "file alignment 0x1, expected a power of two from 0x200 to 0x10000"},
    {"file alignment 3", [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 3); },
     "file alignment 0x3,"},
    {"file alignment 0x1100",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 0x1100); },
     "file alignment 0x1100,"},
    {"file alignment 64 M",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 0x04000000); },
     "file alignment 0x4000000,"},
    {"file alignment 0x60000000",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 0x60000000); },
     "file alignment 0x60000000,"},
    {"section alignment below the file's",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSectionAlignment, 0x100); },
     "section alignment 0x100, expected a power of two no smaller than the file alignment 0x200"},
    {"resource data at file offset 0, file alignment 16",
     [](Bytes &b, const PeImage &im) {
       Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 16);
       Set32(b, SectionHeader(im, ".rsrc") + kSecRawOffset, 0);
     },
     "file alignment 0x10,"},
    {"resource data inside the headers",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rsrc") + kSecRawOffset, 0); },
     "section .rsrc's data at 0x0 of "},
    {"section data past the end, wrapping at 32 bits",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rsrc") + kSecRawOffset, 0xFFFFFE00u); },
     "section .rsrc's data at 0xFFFFFE00 of "},
    {"section RVA wrapping at 32 bits",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".reloc") + kSecVirtualSize, 0xFFFFF000u); },
     "section .reloc at RVA 0x24000 of 0xFFFFF000 bytes wraps past 4 GB"},
    {"headers larger than the file",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSizeOfHeaders, 0x7FFFFFFF); },
     "SizeOfHeaders 0x7FFFFFFF, expected from the section table's end"},
    {"section table past the end",
     [](Bytes &b, const PeImage &im) {
       Set16(b, im.coffHeaderOffset + 2, kPeMaxSections);
       b.resize(im.sectionTableOffset + 200);
     },
     "section table outside the file"},
    {"65,535 sections", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset + 2, 0xFFFF); },
     "65535 sections, at most 96 expected"},
    {"97 sections", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset + 2, kPeMaxSections + 1); },
     "97 sections, at most 96 expected"},
    // Only the virtual size is mapped: the next section must follow it, and
    // what lies past it in the file is not there for the loader.
    {".rsrc of virtual size 16",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rsrc") + kSecVirtualSize, 16); },
     "section .reloc at RVA 0x24000, expected 0x12000, right after the section before it"},
    {".rsrc of virtual size 16, .reloc right after it",
     [](Bytes &b, const PeImage &im) {
       Set32(b, SectionHeader(im, ".rsrc") + kSecVirtualSize, 16);
       Set32(b, SectionHeader(im, ".reloc") + kSecVirtualAddress, 0x12000);
     },
     "damaged resource directory: the table at 0x0 of "},
    {"resource data past the virtual size, inside the file data",
     [](Bytes &b, const PeImage &im) {
       const PeSection &rsrc = im.sections[5];
       Set32(b, im.resources.back().entryOffset, rsrc.virtualAddress + rsrc.virtualSize - 8);
       Set32(b, im.resources.back().entryOffset + 4, 16);
     },
     "lies outside the file data the loader maps"},
    {"overlapping sections",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rdata") + kSecVirtualAddress, 0x2000); },
     "section .rdata at RVA 0x2000, expected 0xD000, right after the section before it"},
    {"a gap between sections",
     [](Bytes &b, const PeImage &im) {
       Set32(b, SectionHeader(im, ".reloc") + kSecVirtualAddress, 0x25000);
       Set32(b, im.optionalHeaderOffset + kOptSizeOfImage, 0x26000);
     },
     "section .reloc at RVA 0x25000, expected 0x24000"},
    {"a section off the section alignment",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".reloc") + kSecVirtualAddress, 0x24200); },
     "section .reloc at RVA 0x24200, expected 0x24000"},
    {"the first section over the headers",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".text") + kSecVirtualAddress, 0); },
     "section .text at RVA 0x0, expected 0x1000, right after the headers"},
    {"a section that maps nothing",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".bss") + kSecVirtualSize, 0); },
     "section .bss at RVA 0xE000 of 0x0 bytes maps nothing"},
    {"section data off the file alignment",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".reloc") + kSecRawOffset, 0x1E7F0); },
     "section .reloc's data at 0x1E7F0, expected a multiple of the file alignment 0x200"},
    {"SizeOfImage one short of the sections' end",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSizeOfImage, 0x24FFF); },
     "SizeOfImage 0x24FFF, expected at least 0x25000"},
    {"image base off 64 K",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptImageBase, 0x70841000); },
     "image base 0x70841000, expected a multiple of 64 K"},
    {"an imported DLL's name outside the image",
     [](Bytes &b, const PeImage &im) { Set32(b, ImportDescriptor(b, im) + 12, 0x7FFFFFF0); },
     "import table: the name of DLL 1 at RVA 0x7FFFFFF0"},
    {"an import lookup table outside the image",
     [](Bytes &b, const PeImage &im) { Set32(b, ImportDescriptor(b, im), 0x7FFFFFF0); },
     "import table: the functions of GDI32.dll at RVA 0x7FFFFFF0 lie in no section's data"},
    {"an import address table past the image's end",
     [](Bytes &b, const PeImage &im) { Set32(b, ImportDescriptor(b, im) + 16, 0x24FFC); },
     "import table: the address table of GDI32.dll at RVA 0x24FFC lies outside the image"},
    {"an import table without its closing entry",
     [](Bytes &b, const PeImage &im) {
       const PeSection &idata = im.sections[4];
       Set32(b, im.directoriesOffset + 8 * kDirImport, idata.virtualAddress + idata.virtualSize - 16);
     },
     "import table: runs past its section without its closing empty entry"},
    {"a data entry inside another resource's data",
     [](Bytes &b, const PeImage &im) {
       // The last resource's data entry, copied into the note image's data
       // and its language entry pointed there: a code page written through
       // it would change the image.
       const PeResource &last = im.resources.back();
       size_t note = 0, root = ResourceRoot(im);
       for (const PeResource &r : im.resources)
         if (r.type == IdKey(10) && r.name == IdKey(25000)) note = r.dataOffset + 64;
       std::copy(b.begin() + long(last.entryOffset), b.begin() + long(last.entryOffset + 16), b.begin() + long(note));
       for (size_t p = root; p + 8 <= b.size(); p += 4)
         if (Get32(b, p + 4) == last.entryOffset - root && Get32(b, p) == last.language) {
           Set32(b, p + 4, uint32_t(note - root));
           break;
         }
     },
     "overlaps the data of 10 25000"},
    {"export counts above the cap",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportDirectory(im) + 20, kPeMaxExports + 1); },
     "export directory: 65537 functions"},
    {"a table pointing back at itself",
     [](Bytes &b, const PeImage &im) {
       // The root's first entry is a table of its own types: itself.
       Set32(b, ResourceRoot(im) + 16 + 4, kPeResourceHighBit | 0);
     },
     "damaged resource directory: the table at 0x0 is reached twice"},
    {"every type entry pointing at one child",
     [](Bytes &b, const PeImage &im) {
       size_t root = ResourceRoot(im);
       size_t count = size_t(b[root + 12] | b[root + 13] << 8) + size_t(b[root + 14] | b[root + 15] << 8);
       for (size_t i = 1; i < count; ++i) Set32(b, root + 16 + 8 * i + 4, Get32(b, root + 16 + 4));
     },
     "damaged resource directory: the table at 0x"},
    {"a type that is a data entry",
     [](Bytes &b, const PeImage &im) { Set32(b, ResourceRoot(im) + 16 + 4, 0x10); },
     "damaged resource directory: a data entry where the table at 0x0 needs a table"},
    {"more entries than the section holds",
     [](Bytes &b, const PeImage &im) { Set16(b, ResourceRoot(im) + 14, 0xFFFF); },
     "damaged resource directory: the table at 0x0 of "},
    {"resource data past the end of the file",
     [](Bytes &b, const PeImage &im) { Set32(b, im.resources[0].entryOffset + 4, 0x7FFFFFF0); },
     "damaged resource directory: the data of "},
    {"every resource's data the whole resource section",
     [](Bytes &b, const PeImage &im) {
       // Each inside the file, but 19 times the section in all.
       for (const PeSection &s : im.sections)
         if (s.name == ".rsrc")
           for (const PeResource &r : im.resources) {
             Set32(b, r.entryOffset, s.virtualAddress);
             Set32(b, r.entryOffset + 4, s.virtualSize);
           }
     },
     "damaged resource directory: the resources' data add up to more than the file's "},
    {"a PE32+ image",
     [](Bytes &b, const PeImage &im) {
       // Its directories start 16 bytes later; none, so that the PE32
       // fields there are not read as them.
       Set16(b, im.optionalHeaderOffset, 0x20B);
       Set32(b, im.optionalHeaderOffset + 108, 0);
     },
     "a 64-bit (PE32+) image; a 32-bit one (PE32) is expected"},
    {"an AMD64 machine", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset, 0x8664); },
     "machine 0x8664, expected i386 (0x14C)"},
};

// Why ParsePeImage, or the rule that only 32-bit x86 libraries will do,
// refuses the bytes; empty when neither does.
std::string Refusal(const Bytes &bytes) {
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  return image.valid ? PeNotWin32Reason(image) : image.error;
}

int RunCapturing(int (*command)(int, char **), std::vector<std::string> args, std::string &printed) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = command(int(argv.size()), argv.data());
  printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  return status;
}

bool Exists(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file) fclose(file);
  return file != nullptr;
}

void RemoveFolder(const std::string &dir) {
  for (const char *name : {"note.png", "icons.png", "glyphs.png", "buttons.png", "skin.ini"})
    remove((dir + "/" + name).c_str());
#ifdef _WIN32
  RemoveDirectoryA(dir.c_str());
#else
  rmdir(dir.c_str());
#endif
}

class CraftedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    skinPath = BuiltSkin();
    if (!ReadWholeFile(skinPath, skin)) GTEST_SKIP() << "no Windows build of brevane.dll to patch";
    image = ParsePeImage(skin.data(), skin.size());
    ASSERT_TRUE(image.valid) << image.error;
  }
  std::string skinPath;
  Bytes skin;
  PeImage image;
};

TEST_F(CraftedLibrary, EachFaultIsRefusedWithItsReasonAndWritesNothing) {
  ASSERT_EQ(Refusal(skin), "");
  const std::vector<PeResourceData> resources = {{IdKey(10), IdKey(1), 0, 1252, Bytes(5, 7)}};
  for (const Crafted &c : kCrafted) {
    SCOPED_TRACE(c.name);
    Bytes copy = skin;
    c.patch(copy, image);
    std::string reason = Refusal(copy);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << "got: " << reason;
    Bytes out;
    std::string error;
    EXPECT_FALSE(PeReplaceResources(copy, resources, out, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
    EXPECT_TRUE(out.empty());
    std::string codePageError;
    Bytes again = copy;
    if (ParsePeImage(copy.data(), copy.size()).valid) continue;  // a 64-bit image is still a PE image
    EXPECT_FALSE(PeSetResourceCodePage(again, 1252, codePageError));
    EXPECT_EQ(again, copy);
  }
}

TEST_F(CraftedLibrary, EachCommandPrintsTheReasonAndExitsWithStatus1) {
  // A good folder, so that pack gets as far as its template.
  std::string folder = TempPath("folder"), library = TempPath("crafted") + ".dll";
  std::string output = TempPath("out") + ".dll", printed;
  ASSERT_EQ(RunCapturing(RunUnpack, {skinPath, folder}, printed), 0) << printed;
  ASSERT_EQ(RunCapturing(RunPack, {folder, "-o", output, "--template", skinPath}, printed), 0) << printed;
  remove(output.c_str());
  for (const Crafted &c : kCrafted) {
    Bytes copy = skin;
    c.patch(copy, image);
    ASSERT_TRUE(WriteWholeFile(library, copy));
    const struct {
      const char *command;
      int (*run)(int, char **);
      std::vector<std::string> args;
    } runs[] = {
        {"info", RunInfo, {library}},
        {"check", RunCheck, {library}},
        {"unpack", RunUnpack, {library, folder + "-unpacked"}},
        {"pack --template", RunPack, {folder, "-o", output, "--template", library}},
    };
    for (const auto &run : runs) {
      SCOPED_TRACE(std::string(c.name) + ", " + run.command);
      EXPECT_EQ(RunCapturing(run.run, run.args, printed), 1);
      EXPECT_NE(printed.find(c.reason), std::string::npos) << "printed: " << printed;
    }
    EXPECT_FALSE(Exists(output));
    EXPECT_FALSE(Exists(folder + "-unpacked/skin.ini"));
  }
  remove(library.c_str());
  RemoveFolder(folder);
}

// Counts at the cap are what a library may hold: read, even where the
// tables they describe run off the end of the file.
TEST_F(CraftedLibrary, ExportCountsAtTheCapAreRead) {
  Bytes copy = skin;
  Set32(copy, ExportDirectory(image) + 20, kPeMaxExports);
  Set32(copy, ExportDirectory(image) + 24, kPeMaxExports);
  PeImage parsed = ParsePeImage(copy.data(), copy.size());
  EXPECT_TRUE(parsed.valid) << parsed.error;
}

}  // namespace

namespace {

// The checksum word by word, as the format describes it: the CheckSum
// field's words left out, a carry folded in after every addition.
uint32_t ChecksumWordByWord(const Bytes &b, size_t field) {
  uint32_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) {
    if (i >= field && i < field + 4) continue;
    sum += b[i] | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return sum + uint32_t(b.size());
}

TEST(PeChecksum, AgreesWordByWordAtOddSizesAndFieldsNearTheEnd) {
  uint32_t state = 7;
  for (size_t size : {0, 1, 2, 5, 64, 65, 4097}) {
    Bytes b(size);
    for (uint8_t &byte : b) byte = uint8_t((state = state * 1103515245u + 12345u) >> 16);
    for (size_t field : {size_t(0), size_t(2), size / 2 & ~size_t(1), size > 2 ? size - 2 : 0, size, size + 8})
      EXPECT_EQ(PeComputeChecksum(b.data(), b.size(), field), ChecksumWordByWord(b, field))
          << size << " bytes, field at " << field;
  }
  Bytes ones(70000, 0xFF);  // sums whose carries fold many times
  EXPECT_EQ(PeComputeChecksum(ones.data(), ones.size(), 64), ChecksumWordByWord(ones, 64));
}

}  // namespace

namespace {

// A language entry whose data entry starts 4 bytes before it: the data
// entry's code page field is the language entry's own offset field, so
// setting code pages would move the entry. The reader refuses it, and the
// code page step leaves the bytes untouched.
TEST_F(CraftedLibrary, ACodePageFieldOverATableIsRefusedAndNothingWritten) {
  size_t start = ResourceRoot(image), entry = 0;
  const PeResource &first = image.resources[0];
  for (size_t p = start; p + 8 <= skin.size() && !entry; p += 4)
    if (Get32(skin, p + 4) == first.entryOffset - start && Get32(skin, p) == first.language) entry = p;
  ASSERT_NE(entry, 0u);
  Bytes copy = skin;
  Set32(copy, entry + 4, uint32_t(entry - 4 - start));
  PeImage parsed = ParsePeImage(copy.data(), copy.size());
  EXPECT_FALSE(parsed.valid);
  EXPECT_NE(parsed.error.find("damaged resource directory: the data entry of "), std::string::npos) << parsed.error;
  EXPECT_NE(parsed.error.find("overlaps the table at "), std::string::npos) << parsed.error;
  Bytes before = copy;
  std::string error;
  EXPECT_FALSE(PeSetResourceCodePage(copy, 1252, error));
  EXPECT_EQ(error, parsed.error);
  EXPECT_EQ(copy, before);
}

}  // namespace
