// The PE reader and writer over crafted copies of the built skin library:
// each header or resource-directory fault is refused by ParsePeImage with
// its own reason, the writer makes nothing of it, and every command that
// takes a library (info, check, unpack, pack's template) prints that reason
// and exits with status 1. The copies are made here by patching bytes of
// the built DLL.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/pe_write.h"
#include "platform/res_file.h"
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
constexpr size_t kOptAddressOfEntryPoint = 16;
constexpr size_t kDirImport = 1, kDirBaseRelocation = 5;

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

// The built library's layout, from its own headers, so that the faults
// below keep their sense whatever size its code and data come to.
std::string Hex(uint64_t v) {
  char text[24];
  snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}
uint32_t AlignUp(size_t value, uint32_t alignment) {
  return uint32_t((value + alignment - 1) / alignment * alignment);
}
uint32_t SectionAlignment(const Bytes &b, const PeImage &im) {
  return Get32(b, im.optionalHeaderOffset + kOptSectionAlignment);
}
uint32_t FileAlignment(const Bytes &b, const PeImage &im) {
  return Get32(b, im.optionalHeaderOffset + kOptFileAlignment);
}
// The section `offset` places in the table (0 the one named, -1 the one
// before it), or an empty one where there is none.
const PeSection &Section(const PeImage &image, const char *name, int offset = 0) {
  static const PeSection none;
  for (size_t i = 0; i < image.sections.size(); ++i)
    if (image.sections[i].name == name) {
      size_t at = i + size_t(offset);
      if (at < image.sections.size()) return image.sections[at];
    }
  ADD_FAILURE() << "no section at " << offset << " from " << name;
  return none;
}
const PeSection &SectionBefore(const PeImage &image, const char *name) { return Section(image, name, -1); }
// The RVA right after what a section maps: where the next must start.
uint32_t MappedEnd(const Bytes &b, const PeImage &im, const PeSection &s) {
  return AlignUp(s.virtualAddress + (s.virtualSize ? s.virtualSize : s.rawSize), SectionAlignment(b, im));
}
uint32_t ImageEnd(const Bytes &b, const PeImage &im) { return MappedEnd(b, im, im.sections.back()); }
uint32_t RelocationsRva(const Bytes &b, const PeImage &im) {
  return Get32(b, im.directoriesOffset + 8 * kDirBaseRelocation);
}

constexpr size_t kSecCharacteristics = 36;
constexpr uint32_t kDirTls = 9;
// Section flags: code, initialized and uninitialized data; execute, read
// and write access.
constexpr uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80, kExecute = 0x20000000, kRead = 0x40000000,
                   kWrite = 0x80000000;

// Clears and sets flags of a section.
void Flags(Bytes &b, const PeImage &im, const char *name, uint32_t clear, uint32_t set = 0) {
  size_t field = SectionHeader(im, name) + kSecCharacteristics;
  Set32(b, field, (Get32(b, field) & ~clear) | set);
}

// The export directory's tables in the file: the functions' addresses
// (field 28), the names' RVAs (32), their functions' indexes (36).
size_t ExportTable(const Bytes &b, const PeImage &im, size_t field) {
  return FileOffset(im, Get32(b, ExportDirectory(im) + field));
}
uint32_t ExportRva(const Bytes &b, const PeImage &im) { return Get32(b, im.directoriesOffset); }
// The name and function of export names `i` and `k` traded.
void SwapExportNames(Bytes &b, const PeImage &im, size_t i, size_t k) {
  size_t names = ExportTable(b, im, 32), ordinals = ExportTable(b, im, 36);
  uint32_t name = Get32(b, names + 4 * i);
  Set32(b, names + 4 * i, Get32(b, names + 4 * k));
  Set32(b, names + 4 * k, name);
  uint16_t ordinal = uint16_t(b[ordinals + 2 * i] | b[ordinals + 2 * i + 1] << 8);
  Set16(b, ordinals + 2 * i, uint16_t(b[ordinals + 2 * k] | b[ordinals + 2 * k + 1] << 8));
  Set16(b, ordinals + 2 * k, ordinal);
}

// A TLS directory of the given RVAs (0 stays 0, the rest get the image
// base), written with its callback list into the file data after .rdata's
// (its virtual size grown over them), and a relocation block for each
// address: the loader maps the library away from its base and adjusts
// them, as it would a linker's.
void AddTls(Bytes &b, const PeImage &im, uint32_t start, uint32_t end, uint32_t index,
            const std::vector<uint32_t> &callbacks) {
  const PeSection &rdata = Section(im, ".rdata");
  uint32_t base = Get32(b, im.optionalHeaderOffset + kOptImageBase);
  uint32_t at = AlignUp(rdata.virtualSize, 16), size = 24 + 4 * uint32_t(callbacks.size() + 1);
  ASSERT_LE(at + size, rdata.rawSize);
  size_t file = rdata.rawOffset + at;
  uint32_t rva = rdata.virtualAddress + at;
  const uint32_t fields[4] = {start, end, index, callbacks.empty() ? 0 : rva + 24};
  std::vector<uint32_t> relocated;
  for (size_t i = 0; i < 4; ++i) {
    Set32(b, file + 4 * i, fields[i] ? base + fields[i] : 0);
    if (fields[i]) relocated.push_back(rva + uint32_t(4 * i));
  }
  for (size_t k = 0; k <= callbacks.size(); ++k) {
    Set32(b, file + 24 + 4 * k, k < callbacks.size() ? base + callbacks[k] : 0);
    if (k < callbacks.size()) relocated.push_back(rva + 24 + uint32_t(4 * k));
  }
  Set32(b, SectionHeader(im, ".rdata") + kSecVirtualSize, at + size);
  Set32(b, im.directoriesOffset + 8 * kDirTls, rva);
  Set32(b, im.directoriesOffset + 8 * kDirTls + 4, 24);
  size_t sizeField = im.directoriesOffset + 8 * kDirBaseRelocation + 4;
  uint32_t relocationSize = Get32(b, sizeField);
  ASSERT_EQ(relocationSize, Section(im, ".reloc").virtualSize);
  size_t block = FileOffset(im, RelocationsRva(b, im)) + relocationSize;
  uint32_t blockSize = 8 + 2 * uint32_t(relocated.size() + relocated.size() % 2);
  Set32(b, block, rva & ~0xFFFu);
  Set32(b, block + 4, blockSize);
  for (size_t k = 0; k < relocated.size(); ++k) Set16(b, block + 8 + 2 * k, uint16_t(0x3000 | (relocated[k] & 0xFFF)));
  if (relocated.size() % 2) Set16(b, block + 8 + 2 * relocated.size(), 0);
  Set32(b, sizeField, relocationSize + blockSize);
  Set32(b, SectionHeader(im, ".reloc") + kSecVirtualSize, relocationSize + blockSize);
}
// A slot in .bss, which the loader maps writable, for the TLS index.
uint32_t BssSlot(const PeImage &im) { return Section(im, ".bss").virtualAddress + 0x10; }
uint32_t EntryPoint(const Bytes &b, const PeImage &im) {
  return Get32(b, im.optionalHeaderOffset + kOptAddressOfEntryPoint);
}

// The resource directory's tables in the file: the root, and the table of
// the names of type RCDATA.
size_t RcdataNames(const Bytes &b, const PeImage &im) {
  size_t root = ResourceRoot(im);
  size_t count = size_t(b[root + 12] | b[root + 13] << 8) + size_t(b[root + 14] | b[root + 15] << 8);
  for (size_t i = 0; i < count; ++i)
    if (Get32(b, root + 16 + 8 * i) == 10) return root + (Get32(b, root + 16 + 8 * i + 4) & ~kPeResourceHighBit);
  ADD_FAILURE() << "no RCDATA";
  return 0;
}
// Entries `i` and `k` of a table traded.
void SwapEntries(Bytes &b, size_t table, size_t i, size_t k) {
  for (size_t n = 0; n < 8; ++n) std::swap(b[table + 16 + 8 * i + n], b[table + 16 + 8 * k + n]);
}

// A fragment of the one line that refuses a fault: fixed text, or text
// made from the built library's layout.
struct Reason {
  std::function<std::string(const Bytes &, const PeImage &)> make;
  Reason(const char *text) : make([text](const Bytes &, const PeImage &) { return std::string(text); }) {}
  template <class Make>
  Reason(Make m) : make(m) {}
  std::string operator()(const Bytes &b, const PeImage &im) const { return make(b, im); }
};

struct Crafted {
  const char *name;
  std::function<void(Bytes &, const PeImage &)> patch;
  Reason reason;
  PeFault fault = PeFault::kNone;  // the reader's, for a file it refuses
};

const Crafted kCrafted[] = {
    {"short optional header", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset + 16, 0); },
     "optional header of 0 bytes, at least 96 expected", PeFault::kOptionalHeader},
    {"optional header past the end",
     [](Bytes &b, const PeImage &im) { b.resize(im.optionalHeaderOffset + 40); },
     "optional header of 224 bytes runs past the end of the file", PeFault::kOptionalHeader},
    {"file alignment 1", [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 1); },
     "file alignment 0x1, expected a power of two from 0x200 to 0x10000", PeFault::kFileAlignment},
    {"file alignment 3", [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 3); },
     "file alignment 0x3,", PeFault::kFileAlignment},
    {"file alignment 0x1100",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 0x1100); },
     "file alignment 0x1100,", PeFault::kFileAlignment},
    {"file alignment 64 M",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 0x04000000); },
     "file alignment 0x4000000,", PeFault::kFileAlignment},
    {"file alignment 0x60000000",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 0x60000000); },
     "file alignment 0x60000000,", PeFault::kFileAlignment},
    {"section alignment below the file's",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSectionAlignment, 0x100); },
     "section alignment 0x100, expected a power of two no smaller than the file alignment 0x200",
     PeFault::kSectionAlignment},
    {"resource data at file offset 0, file alignment 16",
     [](Bytes &b, const PeImage &im) {
       Set32(b, im.optionalHeaderOffset + kOptFileAlignment, 16);
       Set32(b, SectionHeader(im, ".rsrc") + kSecRawOffset, 0);
     },
     "file alignment 0x10,", PeFault::kFileAlignment},
    {"resource data inside the headers",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rsrc") + kSecRawOffset, 0); },
     "section .rsrc's data at 0x0 of ", PeFault::kSectionData},
    {"section data past the end, wrapping at 32 bits",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rsrc") + kSecRawOffset, 0xFFFFFE00u); },
     "section .rsrc's data at 0xFFFFFE00 of ", PeFault::kSectionData},
    {"section RVA wrapping at 32 bits",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".reloc") + kSecVirtualSize, 0xFFFFF000u); },
     [](const Bytes &, const PeImage &im) {
       return "section .reloc at RVA " + Hex(Section(im, ".reloc").virtualAddress) +
              " of 0xFFFFF000 bytes wraps past 4 GB";
     }, PeFault::kSectionSize},
    {"headers larger than the file",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSizeOfHeaders, 0x7FFFFFFF); },
     "SizeOfHeaders 0x7FFFFFFF, expected from the section table's end", PeFault::kSizeOfHeaders},
    {"section table past the end",
     [](Bytes &b, const PeImage &im) {
       Set16(b, im.coffHeaderOffset + 2, kPeMaxSections);
       b.resize(im.sectionTableOffset + 200);
     },
     "section table outside the file", PeFault::kSectionTable},
    {"65,535 sections", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset + 2, 0xFFFF); },
     "65535 sections, at most 96 expected", PeFault::kSectionCount},
    {"97 sections", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset + 2, kPeMaxSections + 1); },
     "97 sections, at most 96 expected", PeFault::kSectionCount},
    // Only the virtual size is mapped: the next section must follow it, and
    // what lies past it in the file is not there for the loader.
    {".rsrc of virtual size 16",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".rsrc") + kSecVirtualSize, 16); },
     [](const Bytes &b, const PeImage &im) {
       return "section .reloc at RVA " + Hex(Section(im, ".reloc").virtualAddress) + ", expected " +
              Hex(AlignUp(SectionBefore(im, ".reloc").virtualAddress + 16, SectionAlignment(b, im))) +
              ", right after the section before it";
     }, PeFault::kSectionAddress},
    {".rsrc of virtual size 16, .reloc right after it",
     [](Bytes &b, const PeImage &im) {
       uint32_t next = AlignUp(Section(im, ".rsrc").virtualAddress + 16, SectionAlignment(b, im));
       Set32(b, SectionHeader(im, ".rsrc") + kSecVirtualSize, 16);
       Set32(b, SectionHeader(im, ".reloc") + kSecVirtualAddress, next);
       Set32(b, im.directoriesOffset + 8 * kDirBaseRelocation, next);
     },
     "damaged resource directory: the table at 0x0 of ", PeFault::kResourceDirectory},
    {"resource data past the virtual size, inside the file data",
     [](Bytes &b, const PeImage &im) {
       const PeSection &rsrc = Section(im, ".rsrc");
       Set32(b, im.resources.back().entryOffset, rsrc.virtualAddress + rsrc.virtualSize - 8);
       Set32(b, im.resources.back().entryOffset + 4, 16);
     },
     "lies outside the file data the loader maps", PeFault::kResourceDirectory},
    {"overlapping sections",
     [](Bytes &b, const PeImage &im) {
       Set32(b, SectionHeader(im, ".rdata") + kSecVirtualAddress, SectionBefore(im, ".rdata").virtualAddress);
     },
     [](const Bytes &b, const PeImage &im) {
       const PeSection &before = SectionBefore(im, ".rdata");
       return "section .rdata at RVA " + Hex(before.virtualAddress) + ", expected " + Hex(MappedEnd(b, im, before)) +
              ", right after the section before it";
     }, PeFault::kSectionAddress},
    {"a gap between sections",
     [](Bytes &b, const PeImage &im) {
       uint32_t gap = SectionAlignment(b, im);
       Set32(b, SectionHeader(im, ".reloc") + kSecVirtualAddress, Section(im, ".reloc").virtualAddress + gap);
       Set32(b, im.optionalHeaderOffset + kOptSizeOfImage, ImageEnd(b, im) + gap);
     },
     [](const Bytes &b, const PeImage &im) {
       uint32_t rva = Section(im, ".reloc").virtualAddress;
       return "section .reloc at RVA " + Hex(rva + SectionAlignment(b, im)) + ", expected " + Hex(rva);
     }, PeFault::kSectionAddress},
    {"a section off the section alignment",
     [](Bytes &b, const PeImage &im) {
       Set32(b, SectionHeader(im, ".reloc") + kSecVirtualAddress, Section(im, ".reloc").virtualAddress + 0x200);
     },
     [](const Bytes &, const PeImage &im) {
       uint32_t rva = Section(im, ".reloc").virtualAddress;
       return "section .reloc at RVA " + Hex(rva + 0x200) + ", expected " + Hex(rva);
     }, PeFault::kSectionAddress},
    {"the first section over the headers",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".text") + kSecVirtualAddress, 0); },
     [](const Bytes &b, const PeImage &im) {
       return "section .text at RVA 0x0, expected " +
              Hex(AlignUp(Get32(b, im.optionalHeaderOffset + kOptSizeOfHeaders), SectionAlignment(b, im))) +
              ", right after the headers";
     }, PeFault::kSectionAddress},
    {"a section that maps nothing",
     [](Bytes &b, const PeImage &im) { Set32(b, SectionHeader(im, ".bss") + kSecVirtualSize, 0); },
     [](const Bytes &, const PeImage &im) {
       return "section .bss at RVA " + Hex(Section(im, ".bss").virtualAddress) + " of 0x0 bytes maps nothing";
     }, PeFault::kSectionSize},
    {"section data off the file alignment",
     [](Bytes &b, const PeImage &im) {
       Set32(b, SectionHeader(im, ".reloc") + kSecRawOffset, Section(im, ".reloc").rawOffset - 0x10);
     },
     [](const Bytes &b, const PeImage &im) {
       return "section .reloc's data at " + Hex(Section(im, ".reloc").rawOffset - 0x10) +
              ", expected a multiple of the file alignment " + Hex(FileAlignment(b, im));
     }, PeFault::kSectionData},
    {"SizeOfImage one short of the sections' end",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSizeOfImage, ImageEnd(b, im) - 1); },
     [](const Bytes &b, const PeImage &im) {
       return "SizeOfImage " + Hex(ImageEnd(b, im) - 1) + ", expected at least " + Hex(ImageEnd(b, im));
     }, PeFault::kSizeOfImage},
    {"image base off 64 K",
     [](Bytes &b, const PeImage &im) {
       Set32(b, im.optionalHeaderOffset + kOptImageBase, Get32(b, im.optionalHeaderOffset + kOptImageBase) + 0x1000);
     },
     [](const Bytes &b, const PeImage &im) {
       return "image base " + Hex(Get32(b, im.optionalHeaderOffset + kOptImageBase) + 0x1000) +
              ", expected a multiple of 64 K";
     }, PeFault::kImageBase},
    {"the entry point in a section that is not code",
     [](Bytes &b, const PeImage &im) {
       Set32(b, im.optionalHeaderOffset + kOptAddressOfEntryPoint, Section(im, ".rdata").virtualAddress);
     },
     [](const Bytes &, const PeImage &im) {
       return "entry point at RVA " + Hex(Section(im, ".rdata").virtualAddress) +
              ", expected 0 or inside an executable section";
     }, PeFault::kEntryPoint},
    {"the entry point past the image",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptAddressOfEntryPoint, ImageEnd(b, im)); },
     [](const Bytes &b, const PeImage &im) {
       return "entry point at RVA " + Hex(ImageEnd(b, im)) + ", expected 0 or inside an executable section";
     }, PeFault::kEntryPoint},
    {"a relocation block of 7 bytes",
     [](Bytes &b, const PeImage &im) { Set32(b, FileOffset(im, RelocationsRva(b, im)) + 4, 7); },
     "base relocations: a block of 7 bytes at 0x0, expected an even size from 8 to the ", PeFault::kRelocations},
    {"a relocation block past the directory",
     [](Bytes &b, const PeImage &im) {
       Set32(b, FileOffset(im, RelocationsRva(b, im)) + 4,
             Get32(b, im.directoriesOffset + 8 * kDirBaseRelocation + 4) + 2);
     },
     "base relocations: a block of ", PeFault::kRelocations},
    {"a relocation of a 64-bit address",
     [](Bytes &b, const PeImage &im) { Set16(b, FileOffset(im, RelocationsRva(b, im)) + 8, 0xA008); },
     "base relocations: an entry of type 10 in the block at 0x0, expected 0 or 3", PeFault::kRelocations},
    {"a relocation of an address past the image",
     [](Bytes &b, const PeImage &im) {
       // The last page of the image, and the last 4 bytes but one of it.
       size_t block = FileOffset(im, RelocationsRva(b, im));
       Set32(b, block, ImageEnd(b, im) - 0x1000);
       Set16(b, block + 8, 0x3FFD);
     },
     [](const Bytes &b, const PeImage &im) {
       return "base relocations: an address at RVA " + Hex(ImageEnd(b, im) - 3) + " outside the image";
     }, PeFault::kRelocations},
    {"relocations past their section's mapped data",
     [](Bytes &b, const PeImage &im) {
       Set32(b, im.directoriesOffset + 8 * kDirBaseRelocation + 4, Section(im, ".reloc").virtualSize + 1);
     },
     [](const Bytes &b, const PeImage &im) {
       return "bytes at RVA " + Hex(RelocationsRva(b, im)) + " outside the file data the loader maps";
     }, PeFault::kRelocations},
    {"an imported DLL's name outside the image",
     [](Bytes &b, const PeImage &im) { Set32(b, ImportDescriptor(b, im) + 12, 0x7FFFFFF0); },
     "import table: the name of DLL 1 at RVA 0x7FFFFFF0", PeFault::kImportTable},
    {"an import lookup table outside the image",
     [](Bytes &b, const PeImage &im) { Set32(b, ImportDescriptor(b, im), 0x7FFFFFF0); },
     "import table: the functions of GDI32.dll at RVA 0x7FFFFFF0 lie in no section's data", PeFault::kImportTable},
    {"an import address table past the image's end",
     [](Bytes &b, const PeImage &im) { Set32(b, ImportDescriptor(b, im) + 16, ImageEnd(b, im) - 4); },
     [](const Bytes &b, const PeImage &im) {
       return "import table: the address table of GDI32.dll at RVA " + Hex(ImageEnd(b, im) - 4) +
              " lies outside the image";
     }, PeFault::kImportTable},
    {"an import table without its closing entry",
     [](Bytes &b, const PeImage &im) {
       const PeSection &idata = Section(im, ".idata");
       Set32(b, im.directoriesOffset + 8 * kDirImport, idata.virtualAddress + idata.virtualSize - 16);
     },
     "import table: runs past its section without its closing empty entry", PeFault::kImportTable},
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
     "overlaps the data of 10 25000", PeFault::kResourceDirectory},
    {"export counts above the cap",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportDirectory(im) + 20, kPeMaxExports + 1); },
     "export directory: 65537 functions", PeFault::kExportDirectory},
    {"a table pointing back at itself",
     [](Bytes &b, const PeImage &im) {
       // The root's first entry is a table of its own types: itself.
       Set32(b, ResourceRoot(im) + 16 + 4, kPeResourceHighBit | 0);
     },
     "damaged resource directory: the table at 0x0 is reached twice", PeFault::kResourceDirectory},
    {"every type entry pointing at one child",
     [](Bytes &b, const PeImage &im) {
       size_t root = ResourceRoot(im);
       size_t count = size_t(b[root + 12] | b[root + 13] << 8) + size_t(b[root + 14] | b[root + 15] << 8);
       for (size_t i = 1; i < count; ++i) Set32(b, root + 16 + 8 * i + 4, Get32(b, root + 16 + 4));
     },
     "damaged resource directory: the table at 0x", PeFault::kResourceDirectory},
    {"a type that is a data entry",
     [](Bytes &b, const PeImage &im) { Set32(b, ResourceRoot(im) + 16 + 4, 0x10); },
     "damaged resource directory: a data entry where the table at 0x0 needs a table", PeFault::kResourceDirectory},
    {"more entries than the section holds",
     [](Bytes &b, const PeImage &im) { Set16(b, ResourceRoot(im) + 14, 0xFFFF); },
     "damaged resource directory: the table at 0x0 of ", PeFault::kResourceDirectory},
    {"resource data past the end of the file",
     [](Bytes &b, const PeImage &im) { Set32(b, im.resources[0].entryOffset + 4, 0x7FFFFFF0); },
     "damaged resource directory: the data of ", PeFault::kResourceDirectory},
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
     "damaged resource directory: the resources' data add up to more than the file's ", PeFault::kResourceDirectory},
    {"a PE32+ image",
     [](Bytes &b, const PeImage &im) {
       // Its directories start 16 bytes later; none, so that the PE32
       // fields there are not read as them.
       Set16(b, im.optionalHeaderOffset, 0x20B);
       Set32(b, im.optionalHeaderOffset + 108, 0);
     },
     "a 64-bit (PE32+) image; a 32-bit one (PE32) is expected", PeFault::kNone},
    {"an AMD64 machine", [](Bytes &b, const PeImage &im) { Set16(b, im.coffHeaderOffset, 0x8664); },
     "machine 0x8664, expected i386 (0x14C)", PeFault::kNone},
    // Below a page the loader maps the file as it lies.
    {"section alignment 0x400, file alignment 0x200",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSectionAlignment, 0x400); },
     "section alignment 0x400 with file alignment 0x200, expected the two equal below a page (0x1000)",
     PeFault::kSectionAlignment},
    {"SizeOfHeaders one short of the section table's end",
     [](Bytes &b, const PeImage &im) {
       uint32_t tableEnd = uint32_t(im.sectionTableOffset + 40 * im.sections.size());
       Set32(b, im.optionalHeaderOffset + kOptSizeOfHeaders, tableEnd - 1);
     },
     [](const Bytes &, const PeImage &im) {
       return "SizeOfHeaders " + Hex(im.sectionTableOffset + 40 * im.sections.size() - 1) +
              ", expected from the section table's end " + Hex(im.sectionTableOffset + 40 * im.sections.size());
     }, PeFault::kSizeOfHeaders},
    {"SizeOfHeaders off the file alignment",
     [](Bytes &b, const PeImage &im) {
       Set32(b, im.optionalHeaderOffset + kOptSizeOfHeaders, Get32(b, im.optionalHeaderOffset + kOptSizeOfHeaders) - 8);
     },
     "expected a multiple of the file alignment 0x200", PeFault::kSizeOfHeaders},
    {"SizeOfImage past the sections' end, off the section alignment",
     [](Bytes &b, const PeImage &im) { Set32(b, im.optionalHeaderOffset + kOptSizeOfImage, ImageEnd(b, im) + 1); },
     [](const Bytes &b, const PeImage &im) {
       return "SizeOfImage " + Hex(ImageEnd(b, im) + 1) + ", expected a multiple of the section alignment 0x1000";
     }, PeFault::kSizeOfImage},
    // Sections mapped without the access their contents need.
    {"resources in a section without read access, marked as no data",
     [](Bytes &b, const PeImage &im) { Flags(b, im, ".rsrc", kRead | kData); },
     "damaged resource directory: it lies in section .rsrc, mapped without read access, where FindResource finds "
     "nothing", PeFault::kResourceDirectory},
    {"resource data in a section without read access",
     [](Bytes &b, const PeImage &im) { Flags(b, im, ".rsrc", kRead); },
     "section .rsrc (characteristics 0x80000040) holds data but is mapped without read access",
     PeFault::kSectionAccess},
    {"read-only data without read access",
     [](Bytes &b, const PeImage &im) { Flags(b, im, ".rdata", kRead); },
     "section .rdata (characteristics 0x40) holds data but is mapped without read access: the code faults reading it",
     PeFault::kSectionAccess},
    {"a section named with outside bytes, quoted escaped",
     [](Bytes &b, const PeImage &im) {
       Flags(b, im, ".rdata", kRead);
       for (size_t i = 0; i < im.sections.size(); ++i)
         if (im.sections[i].name == ".rdata") {
           b[im.sectionTableOffset + 40 * i + 2] = 0x01;
           b[im.sectionTableOffset + 40 * i + 3] = 0xE2;
         }
     },
     "section .r\\x01\\xE2ta (characteristics 0x40) holds data but is mapped without read access",
     PeFault::kSectionAccess},
    {"uninitialized data without write access",
     [](Bytes &b, const PeImage &im) { Flags(b, im, ".bss", kWrite); },
     "section .bss (characteristics 0x40000080) holds uninitialized data but is mapped without write access",
     PeFault::kSectionAccess},
    {"code without execute access", [](Bytes &b, const PeImage &im) { Flags(b, im, ".text", kExecute); },
     "section .text (characteristics 0x40000020) holds code but is mapped without execute access",
     PeFault::kSectionAccess},
    {"imports in a section without read access",
     [](Bytes &b, const PeImage &im) { Flags(b, im, ".idata", kRead | kData); },
     "import table: RVA 0x", PeFault::kImportTable},
    // Exports that are not the library's own code.
    {"a forwarded export",
     [](Bytes &b, const PeImage &im) {
       // GetRectangle's address at the export directory's DLL name.
       Set32(b, ExportTable(b, im, 28) + 8, Get32(b, ExportDirectory(im) + 12));
     },
     "export directory: export 3 (GetRectangle) is forwarded to brevane.dll, expected the library's own code",
     PeFault::kExportTarget},
    {"an export past the image",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportTable(b, im, 28), ImageEnd(b, im)); },
     [](const Bytes &b, const PeImage &im) {
       return "export directory: export 1 (GetMarksCount) at RVA " + Hex(ImageEnd(b, im)) + " lies outside the image";
     }, PeFault::kExportTarget},
    {"an export into the resource data",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportTable(b, im, 28), Section(im, ".rsrc").virtualAddress); },
     [](const Bytes &, const PeImage &im) {
       return "export 1 (GetMarksCount) at RVA " + Hex(Section(im, ".rsrc").virtualAddress) +
              " lies in the resource data, expected the library's own code";
     },
     PeFault::kExportTarget},
    {"an export into read-only data",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportTable(b, im, 28), Section(im, ".rdata").virtualAddress); },
     "lies in section .rdata, which is not executable; expected the library's own code", PeFault::kExportTarget},
    {"export names out of order",
     [](Bytes &b, const PeImage &im) { SwapExportNames(b, im, 0, 1); },
     "export directory: GetMarksCount after GetPNGSkin, expected the names in ascending order: GetProcAddress "
     "searches them by halves", PeFault::kExportNameOrder},
    {"an export name twice",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportTable(b, im, 32) + 4, Get32(b, ExportTable(b, im, 32))); },
     "export directory: GetMarksCount after GetMarksCount, expected the names in ascending order",
     PeFault::kExportNameOrder},
    {"an export name of a function past the table",
     [](Bytes &b, const PeImage &im) { Set16(b, ExportTable(b, im, 36), 3); },
     "export directory: GetMarksCount names function 3 of 3", PeFault::kExportName},
    {"an export name outside the image",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportTable(b, im, 32), 0x7FFFFFF0); },
     "export directory: name 1 at RVA 0x7FFFFFF0 lies outside the file data", PeFault::kExportName},
    {"an export directory outside the image",
     [](Bytes &b, const PeImage &im) { Set32(b, im.directoriesOffset, 0x7FFFFFF0); },
     "export directory: 40 bytes at RVA 0x7FFFFFF0 outside the readable file data the loader maps",
     PeFault::kExportDirectory},
    {"an export name table past the image's end",
     [](Bytes &b, const PeImage &im) { Set32(b, ExportDirectory(im) + 32, ImageEnd(b, im) - 8); },
     "export directory: the name table of 3 entries at RVA 0x", PeFault::kExportDirectory},
    {"an export ordinal table past its section's data",
     [](Bytes &b, const PeImage &im) {
       const PeSection &edata = Section(im, ".edata");
       Set32(b, ExportDirectory(im) + 36, edata.virtualAddress + edata.virtualSize - 4);
     },
     "export directory: the ordinal table of 3 entries at RVA 0x", PeFault::kExportDirectory},
    {"export ordinal base 0", [](Bytes &b, const PeImage &im) { Set32(b, ExportDirectory(im) + 16, 0); },
     "export directory: ordinal base 0 with 3 functions, expected ordinals from 1 to 65535", PeFault::kExportDirectory},
    {"export ordinals past 65535", [](Bytes &b, const PeImage &im) { Set32(b, ExportDirectory(im) + 16, 65534); },
     "export directory: ordinal base 65534 with 3 functions", PeFault::kExportDirectory},
    // TLS: the loader writes the index and calls the callbacks before the
    // entry point runs.
    {"a TLS index past the image",
     [](Bytes &b, const PeImage &im) { AddTls(b, im, 0, 0, ImageEnd(b, im), {}); },
     "TLS directory: the index at 0x", PeFault::kTls},
    {"a TLS index straddling the end of .bss",
     [](Bytes &b, const PeImage &im) { AddTls(b, im, 0, 0, MappedEnd(b, im, Section(im, ".bss")) - 3, {}); },
     "lies outside the image's writable sections: the loader writes the index there", PeFault::kTls},
    {"a TLS index in read-only data",
     [](Bytes &b, const PeImage &im) { AddTls(b, im, 0, 0, Section(im, ".rdata").virtualAddress, {}); },
     "lies outside the image's writable sections", PeFault::kTls},
    {"a TLS callback in read-only data",
     [](Bytes &b, const PeImage &im) {
       AddTls(b, im, 0, 0, BssSlot(im), {EntryPoint(b, im), Section(im, ".rdata").virtualAddress});
     },
     "TLS directory: callback 2 at 0x", PeFault::kTls},
    {"a TLS template past the image",
     [](Bytes &b, const PeImage &im) {
       AddTls(b, im, Section(im, ".reloc").virtualAddress, ImageEnd(b, im) + 1, BssSlot(im), {});
     },
     "TLS directory: the template of 4097 bytes at 0x", PeFault::kTls},
    {"a TLS template that ends before it starts",
     [](Bytes &b, const PeImage &im) {
       AddTls(b, im, Section(im, ".rdata").virtualAddress + 8, Section(im, ".rdata").virtualAddress, BssSlot(im), {});
     },
     "TLS directory: the template ends at 0x", PeFault::kTls},
    {"a TLS directory outside the image",
     [](Bytes &b, const PeImage &im) {
       AddTls(b, im, 0, 0, BssSlot(im), {});
       Set32(b, im.directoriesOffset + 8 * kDirTls, 0x7FFFFFF0);
     },
     "TLS directory: 24 bytes at RVA 0x7FFFFFF0 outside the readable file data the loader maps", PeFault::kTls},
    {"a TLS directory in a section without read access",
     [](Bytes &b, const PeImage &im) {
       AddTls(b, im, 0, 0, BssSlot(im), {});
       Flags(b, im, ".rdata", kRead | kData);
     },
     "TLS directory: 24 bytes at RVA 0x", PeFault::kTls},
    // Resource tables the loader searches by halves.
    {"resource ids out of order",
     [](Bytes &b, const PeImage &im) { SwapEntries(b, RcdataNames(b, im), 0, 1); },
     "damaged resource directory: the table at 0x", PeFault::kResourceOrder},
    {"a resource id twice",
     [](Bytes &b, const PeImage &im) { Set32(b, RcdataNames(b, im) + 16 + 8, Get32(b, RcdataNames(b, im) + 16)); },
     " holds 25000 after 25000, expected named entries ascending, then ids ascending", PeFault::kResourceOrder},
    {"a resource type named twice",
     [](Bytes &b, const PeImage &im) { Set32(b, ResourceRoot(im) + 16 + 8, Get32(b, ResourceRoot(im) + 16)); },
     [](const Bytes &, const PeImage &im) {
       const std::string first = "\"" + im.resources[0].type.name + "\"";
       return "damaged resource directory: the table at 0x0 holds " + first + " after " + first;
     },
     PeFault::kResourceOrder},
    {"resource types out of order",
     [](Bytes &b, const PeImage &im) { SwapEntries(b, ResourceRoot(im), 0, 1); },
     [](const Bytes &, const PeImage &im) {
       return "damaged resource directory: the table at 0x0 holds \"" + im.resources[0].type.name + "\" after \"";
     }, PeFault::kResourceOrder},
    {"a named type counted as an id",
     [](Bytes &b, const PeImage &im) { Set16(b, ResourceRoot(im) + 12, uint16_t(b[ResourceRoot(im) + 12] - 1)); },
     [](const Bytes &b, const PeImage &im) {
       size_t named = b[ResourceRoot(im) + 12];
       return "damaged resource directory: the table at 0x0 counts " + std::to_string(named - 1) +
              " named entries, but entry " + std::to_string(named) + " is named";
     }, PeFault::kResourceOrder},
    {"an id type counted as named",
     [](Bytes &b, const PeImage &im) {
       Set16(b, ResourceRoot(im) + 12, uint16_t(b[ResourceRoot(im) + 12] + 1));
       Set16(b, ResourceRoot(im) + 14, uint16_t(b[ResourceRoot(im) + 14] - 1));
     },
     [](const Bytes &b, const PeImage &im) {
       size_t named = b[ResourceRoot(im) + 12];
       return "damaged resource directory: the table at 0x0 counts " + std::to_string(named + 1) +
              " named entries, but entry " + std::to_string(named + 1) + " is an id";
     }, PeFault::kResourceOrder},
};

// Imports the loader may or may not resolve, each refused by check with
// its reason.
const Crafted kCraftedImports[] = {
    {"a function no system library exports", [](Bytes &b, const PeImage &) { Replace(b, "HeapFree", "HeapFrex"); },
     "imports HeapFrex from KERNEL32.dll: of it only FindResourceA, LoadResource, LockResource, SizeofResource, "
     "GetProcessHeap, HeapAlloc, HeapFree may be imported, by name"},
    {"a function whose name holds a control character",
     [](Bytes &b, const PeImage &) { Replace(b, "HeapFree", std::string("Heap\x1B" "ree")); },
     "imports Heap\\x1Bree from KERNEL32.dll"},
    {"a system function the skin does not call",
     [](Bytes &b, const PeImage &) { Replace(b, "HeapFree", "HeapSize"); }, "imports HeapSize from KERNEL32.dll"},
    {"a DLL other than the three", [](Bytes &b, const PeImage &) { Replace(b, "GDI32.dll", "GDI33.dll"); },
     "imports GDI33.dll: only KERNEL32, USER32 and GDI32 may be"},
    {"a function by ordinal",
     [](Bytes &b, const PeImage &im) { Set32(b, FileOffset(im, Get32(b, ImportDescriptor(b, im))), 0x80000001u); },
     "imports @1 from GDI32.dll"},
};

// Patches that leave every rule met, each at the boundary of a rule of
// kCrafted: a check moved one step off its boundary refuses one of them.
const Crafted kCraftedTaken[] = {
    {"a TLS directory, its index in .bss, DllMain its callback",
     [](Bytes &b, const PeImage &im) { AddTls(b, im, 0, 0, BssSlot(im), {EntryPoint(b, im)}); }, ""},
    {"a TLS index in the last 4 bytes of .bss's page",
     [](Bytes &b, const PeImage &im) { AddTls(b, im, 0, 0, MappedEnd(b, im, Section(im, ".bss")) - 4, {}); }, ""},
    {"a TLS template up to the image's end",
     [](Bytes &b, const PeImage &im) {
       AddTls(b, im, Section(im, ".reloc").virtualAddress, ImageEnd(b, im), BssSlot(im), {});
     },
     ""},
    {"export ordinals up to 65535", [](Bytes &b, const PeImage &im) { Set32(b, ExportDirectory(im) + 16, 65533); },
     ""},
    {"an export right after the export directory, in code",
     [](Bytes &b, const PeImage &im) {
       Flags(b, im, ".edata", 0, kExecute);
       Set32(b, ExportTable(b, im, 28), ExportRva(b, im) + Get32(b, im.directoriesOffset + 4));
     },
     ""},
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

// A test's scratch files and folders, removed however the test ends.
struct Scratch {
  std::vector<std::string> files, folders;
  std::string File(const std::string &stem, const char *extension) {
    files.push_back(TempPath(stem) + extension);
    return files.back();
  }
  std::string Folder(const std::string &stem) {
    folders.push_back(TempPath(stem));
    return folders.back();
  }
  ~Scratch() {
    for (const std::string &f : files) remove(f.c_str());
    for (const std::string &d : folders) RemoveFolder(d);
  }
};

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
    const std::string expected = c.reason(skin, image);
    std::string reason = Refusal(copy);
    EXPECT_NE(reason.find(expected), std::string::npos) << "got: " << reason;
    EXPECT_EQ(int(ParsePeImage(copy.data(), copy.size()).fault), int(c.fault)) << reason;
    Bytes out;
    std::string error;
    EXPECT_FALSE(PeReplaceResources(copy, resources, out, error));
    EXPECT_NE(error.find(expected), std::string::npos) << "got: " << error;
    EXPECT_TRUE(out.empty());
    std::string codePageError;
    Bytes again = copy;
    PeImage parsed = ParsePeImage(copy.data(), copy.size());
    if (parsed.valid) continue;  // a 64-bit image is still a PE image
    PeFault fault = PeFault::kNone;
    EXPECT_FALSE(PeSetResourceCodePage(again, 1252, codePageError, &fault));
    EXPECT_EQ(fault, parsed.fault) << codePageError;
    EXPECT_EQ(again, copy);
  }
}

TEST_F(CraftedLibrary, EachCommandPrintsTheReasonAndExitsWithStatus1) {
  // A good folder, so that pack gets as far as its template.
  Scratch scratch;
  std::string folder = scratch.Folder("folder"), library = scratch.File("crafted", ".dll");
  std::string output = scratch.File("out", ".dll"), unpacked = scratch.Folder("unpacked"), printed;
  ASSERT_EQ(RunCapturing(RunUnpack, {skinPath, folder}, printed), 0) << printed;
  ASSERT_EQ(RunCapturing(RunPack, {folder, "-o", output, "--template", skinPath}, printed), 0) << printed;
  remove(output.c_str());
  for (const Crafted &c : kCrafted) {
    Bytes copy = skin;
    c.patch(copy, image);
    const std::string expected = c.reason(skin, image);
    ASSERT_TRUE(WriteWholeFile(library, copy));
    const struct {
      const char *command;
      int (*run)(int, char **);
      std::vector<std::string> args;
    } runs[] = {
        {"info", RunInfo, {library}},
        {"check", RunCheck, {library}},
        {"unpack", RunUnpack, {library, unpacked}},
        {"pack --template", RunPack, {folder, "-o", output, "--template", library}},
    };
    for (const auto &run : runs) {
      SCOPED_TRACE(std::string(c.name) + ", " + run.command);
      EXPECT_EQ(RunCapturing(run.run, run.args, printed), 1);
      EXPECT_NE(printed.find(expected), std::string::npos) << "printed: " << printed;
    }
    EXPECT_FALSE(Exists(output));
    EXPECT_FALSE(Exists(unpacked + "/skin.ini"));
  }
  // Imports are judged on the packed library: a template that fails gives
  // no library.
  for (const Crafted &c : kCraftedImports) {
    Bytes copy = skin;
    c.patch(copy, image);
    PeStoreChecksum(copy);
    const std::string expected = c.reason(skin, image);
    ASSERT_TRUE(WriteWholeFile(library, copy));
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunCapturing(RunCheck, {library}, printed), 1);
    EXPECT_NE(printed.find(expected), std::string::npos) << "printed: " << printed;
    EXPECT_EQ(RunCapturing(RunPack, {folder, "-o", output, "--template", library}, printed), 1);
    EXPECT_NE(printed.find(expected), std::string::npos) << "printed: " << printed;
    EXPECT_FALSE(Exists(output));
  }
}

// The reader's fault points at the field that breaks its rule.
TEST_F(CraftedLibrary, EachFaultLiesAtItsField) {
  const PeSection &rdata = Section(image, ".rdata");
  const struct {
    const char *crafted;
    size_t at;
  } cases[] = {
      {"SizeOfImage one short of the sections' end", image.optionalHeaderOffset + kOptSizeOfImage},
      {"read-only data without read access", SectionHeader(image, ".rdata") + kSecCharacteristics},
      {"export names out of order", ExportTable(skin, image, 32) + 4},
      {"a forwarded export", ExportTable(skin, image, 28) + 8},
      {"resource ids out of order", RcdataNames(skin, image) + 16 + 8},
      {"a TLS index past the image", rdata.rawOffset + AlignUp(rdata.virtualSize, 16) + 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.crafted);
    const Crafted *crafted = nullptr;
    for (const Crafted &k : kCrafted)
      if (std::string(k.name) == c.crafted) crafted = &k;
    ASSERT_NE(crafted, nullptr);
    Bytes copy = skin;
    crafted->patch(copy, image);
    PeImage parsed = ParsePeImage(copy.data(), copy.size());
    EXPECT_EQ(int(parsed.fault), int(crafted->fault)) << parsed.error;
    EXPECT_EQ(parsed.faultAt, c.at) << parsed.error;
  }
}

TEST_F(CraftedLibrary, EachPatchAtARulesBoundaryIsTaken) {
  for (const Crafted &c : kCraftedTaken) {
    SCOPED_TRACE(c.name);
    Bytes copy = skin;
    c.patch(copy, image);
    EXPECT_EQ(Refusal(copy), "");
  }
  // One step past each is in kCrafted; the forwarder's step is here.
  Bytes forwarder = skin;
  Flags(forwarder, image, ".edata", 0, kExecute);
  Set32(forwarder, ExportTable(skin, image, 28), ExportRva(skin, image) + Get32(skin, image.directoriesOffset + 4) - 1);
  EXPECT_NE(Refusal(forwarder).find("export 1 (GetMarksCount) is forwarded to "), std::string::npos)
      << Refusal(forwarder);
}

// Counts at the cap pass the cap (65,535 functions, the ordinals from 1
// that 16 bits hold, and 65,536 names); the tables they describe must
// then lie in the file data, as GetProcAddress reads them.
TEST_F(CraftedLibrary, ExportCountsAtTheCapAreJudgedByTheirTables) {
  Bytes copy = skin;
  Set32(copy, ExportDirectory(image) + 20, kPeMaxExports - 1);
  Set32(copy, ExportDirectory(image) + 24, kPeMaxExports);
  PeImage parsed = ParsePeImage(copy.data(), copy.size());
  EXPECT_FALSE(parsed.valid);
  EXPECT_NE(parsed.error.find("export directory: the address table of 65535 entries at RVA "), std::string::npos)
      << parsed.error;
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
  PeFault fault = PeFault::kNone;
  EXPECT_FALSE(PeSetResourceCodePage(copy, 1252, error, &fault));
  EXPECT_EQ(fault, PeFault::kResourceDirectory);
  EXPECT_EQ(error, parsed.error);
  EXPECT_EQ(copy, before);
}

}  // namespace

namespace {

// The list holds exactly what the built skin imports: no more is needed,
// and nothing it calls is missing.
TEST_F(CraftedLibrary, TheSkinsImportListIsWhatTheBuiltSkinImports) {
  std::vector<std::string> listed, imported;
  for (size_t i = 0; i < kSkinImportCount; ++i)
    listed.push_back(std::string(kSkinImports[i].dll) + "!" + kSkinImports[i].function);
  for (const PeImport &dll : image.imports)
    for (const PeImportedFunction &f : dll.functions) imported.push_back(dll.dll + "!" + f.name);
  std::sort(listed.begin(), listed.end());
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(listed, imported);
}

// A DLL of headers and the given sections, laid out as the loader wants
// them, with no code (entry point 0). Each section's bytes are made
// knowing the RVA it gets.
struct SectionMaker {
  std::function<Bytes(uint32_t rva)> make;
  uint32_t directory = UINT32_MAX;  // the data directory it holds, if any
  const char *name = ".s";
};
Bytes MakeDll(uint32_t fileAlignment, uint32_t sectionAlignment, const std::vector<SectionMaker> &sections) {
  const size_t pe = 0x40, coff = pe + 4, optional = coff + 20, table = optional + 224;
  uint32_t headers = AlignUp(table + 40 * sections.size(), fileAlignment);
  Bytes b(headers, 0);
  b[0] = 'M', b[1] = 'Z';
  Set32(b, 0x3C, uint32_t(pe));
  Set32(b, pe, 0x00004550);
  Set16(b, coff, kPeMachineI386);
  Set16(b, coff + 2, uint16_t(sections.size()));
  Set16(b, coff + 16, 224);
  Set16(b, coff + 18, 0x2102);  // executable, 32-bit, DLL
  Set16(b, optional, 0x10B);
  Set32(b, optional + kOptImageBase, 0x10000000);
  Set32(b, optional + kOptSectionAlignment, sectionAlignment);
  Set32(b, optional + kOptFileAlignment, fileAlignment);
  Set16(b, optional + 40, 4);  // MajorOperatingSystemVersion
  Set16(b, optional + 48, 4);  // MajorSubsystemVersion
  Set32(b, optional + kOptSizeOfHeaders, headers);
  Set16(b, optional + 68, 2);   // Windows GUI
  Set32(b, optional + 92, 16);  // NumberOfRvaAndSizes
  uint32_t rva = AlignUp(headers, sectionAlignment);
  for (size_t i = 0; i < sections.size(); ++i) {
    Bytes data = sections[i].make(rva);
    if (data.empty()) data.push_back(0);
    size_t header = table + 40 * i, rawOffset = b.size();
    for (size_t k = 0; k < 8 && sections[i].name[k]; ++k) b[header + k] = uint8_t(sections[i].name[k]);
    Set32(b, header + kSecVirtualSize, uint32_t(data.size()));
    Set32(b, header + kSecVirtualAddress, rva);
    Set32(b, header + 16, AlignUp(data.size(), fileAlignment));
    Set32(b, header + kSecRawOffset, uint32_t(rawOffset));
    Set32(b, header + 36, 0xC0000040);  // initialized data, read, write
    if (sections[i].directory != UINT32_MAX) {
      Set32(b, optional + 96 + 8 * sections[i].directory, rva);
      Set32(b, optional + 96 + 8 * sections[i].directory + 4, uint32_t(data.size()));
    }
    b.insert(b.end(), data.begin(), data.end());
    b.resize(rawOffset + AlignUp(data.size(), fileAlignment), 0);
    rva += AlignUp(data.size(), sectionAlignment);
  }
  Set32(b, optional + kOptSizeOfImage, rva);
  PeStoreChecksum(b);
  return b;
}

void PutTable(Bytes &b, size_t ids, size_t named = 0) {
  b.resize(b.size() + 12, 0);
  b.push_back(uint8_t(named)), b.push_back(uint8_t(named >> 8));
  b.push_back(uint8_t(ids)), b.push_back(uint8_t(ids >> 8));
}
void PutEntry(Bytes &b, uint32_t name, uint32_t target) {
  b.resize(b.size() + 8);
  Set32(b, b.size() - 8, name);
  Set32(b, b.size() - 4, target);
}

// `count` resources of type RCDATA, each of 4 bytes of its own, in as many
// names from 1 up as a table's 16-bit count of languages needs, each in
// languages from 0 up; a type name of `typeNameLength` characters instead
// of RCDATA when nonzero.
SectionMaker Languages(size_t count, size_t typeNameLength = 0) {
  return {[=](uint32_t rva) {
            const size_t perName = 0xFFFF, names = count ? (count + perName - 1) / perName : 1;
            const uint32_t nameTable = 24, langTables = uint32_t(nameTable + 16 + 8 * names);
            uint32_t entries = uint32_t(langTables + 16 * names + 8 * count), strings = uint32_t(entries + 16 * count);
            uint32_t data = uint32_t(strings + 2 + 2 * typeNameLength + 3) & ~3u;
            Bytes b;
            PutTable(b, typeNameLength ? 0 : 1, typeNameLength ? 1 : 0);
            PutEntry(b, typeNameLength ? kPeResourceHighBit | strings : 10, kPeResourceHighBit | nameTable);
            PutTable(b, names);
            for (size_t n = 0; n < names; ++n)
              PutEntry(b, uint32_t(n + 1), kPeResourceHighBit | uint32_t(langTables + (16 + 8 * perName) * n));
            for (size_t first = 0, n = 0; n < names; ++n, first += perName) {
              size_t languages = std::min(perName, count - first);
              PutTable(b, languages);
              for (size_t i = 0; i < languages; ++i)
                PutEntry(b, uint32_t(i), uint32_t(entries + 16 * (first + i)));
            }
            for (size_t i = 0; i < count; ++i) {
              b.resize(b.size() + 16, 0);
              Set32(b, b.size() - 16, rva + data + uint32_t(4 * i));
              Set32(b, b.size() - 12, 4);
            }
            b.push_back(uint8_t(typeNameLength)), b.push_back(uint8_t(typeNameLength >> 8));
            for (size_t i = 0; i < typeNameLength; ++i) b.push_back('T'), b.push_back(0);
            b.resize(data + 4 * count, 0x5A);
            return b;
          },
          kPeDirectoryResource};
}

// `types` types of `names` names each, every name an empty table of
// languages: types + types × names entries and no resource.
SectionMaker EmptyNames(size_t types, size_t names) {
  return {[=](uint32_t) {
            Bytes b;
            size_t typeTables = 16 + 8 * types, nameTables = typeTables + types * (16 + 8 * names);
            PutTable(b, types);
            for (size_t t = 0; t < types; ++t)
              PutEntry(b, uint32_t(t + 1), kPeResourceHighBit | uint32_t(typeTables + t * (16 + 8 * names)));
            for (size_t t = 0; t < types; ++t) {
              PutTable(b, names);
              for (size_t n = 0; n < names; ++n)
                PutEntry(b, uint32_t(n + 1), kPeResourceHighBit | uint32_t(nameTables + 16 * (t * names + n)));
            }
            for (size_t i = 0; i < types * names; ++i) PutTable(b, 0);
            return b;
          },
          kPeDirectoryResource};
}

// `dlls` descriptors that all name KERNEL32.dll and share one table of
// `functions` imports of HeapFree (or of `name`).
SectionMaker Imports(size_t dlls, size_t functions, const std::string &name = "HeapFree") {
  return {[=](uint32_t rva) {
            uint32_t lookup = uint32_t(20 * (dlls + 1)), address = uint32_t(lookup + 4 * (functions + 1));
            uint32_t hint = uint32_t(address + 4 * (functions + 1));
            uint32_t dll = uint32_t(hint + 2 + name.size() + 2) & ~1u;
            Bytes b(dll + 16, 0);
            for (size_t i = 0; i < dlls; ++i) {
              Set32(b, 20 * i, rva + lookup);
              Set32(b, 20 * i + 12, rva + dll);
              Set32(b, 20 * i + 16, rva + address);
            }
            for (size_t i = 0; i < functions; ++i) {
              Set32(b, lookup + 4 * i, rva + hint);
              Set32(b, address + 4 * i, rva + hint);
            }
            std::copy(name.begin(), name.end(), b.begin() + hint + 2);
            const std::string kernel = "KERNEL32.dll";
            std::copy(kernel.begin(), kernel.end(), b.begin() + dll);
            return b;
          },
          kDirImport};
}

SectionMaker Filler() {
  return {[](uint32_t) { return Bytes(1, 0); }};
}

std::vector<SectionMaker> Sections(size_t count) { return std::vector<SectionMaker>(count, Filler()); }

// The one resource of Languages(2), in languages 0 and 1, its table of
// languages (0x30 into the section, which starts at 0x200) patched.
Bytes TwoLanguages(const std::function<void(Bytes &, size_t table)> &patch) {
  Bytes b = MakeDll(0x200, 0x1000, {Languages(2)});
  patch(b, 0x200 + 0x30);
  return b;
}

struct Boundary {
  const char *name;
  std::function<Bytes()> make;
  const char *refusal;  // a fragment of the reader's reason; null where it reads the file
};

// Every limit of the reader at the value it takes and the one past it.
const Boundary kBoundaries[] = {
    {"file and section alignment 64 K", [] { return MakeDll(0x10000, 0x10000, {Languages(1)}); }, nullptr},
    {"file alignment 128 K", [] { return MakeDll(0x20000, 0x20000, {Languages(1)}); },
     "file alignment 0x20000, expected a power of two from 0x200 to 0x10000"},
    {"file alignment 512", [] { return MakeDll(0x200, 0x200, {Languages(1)}); }, nullptr},
    {"file alignment 256", [] { return MakeDll(0x100, 0x1000, {Languages(1)}); }, "file alignment 0x100,"},
    {"section alignment the file's", [] { return MakeDll(0x1000, 0x1000, {Languages(1)}); }, nullptr},
    {"section alignment half the file's", [] { return MakeDll(0x1000, 0x800, {Languages(1)}); },
     "section alignment 0x800, expected a power of two no smaller than the file alignment 0x1000"},
    {"96 sections",
     [] {
       std::vector<SectionMaker> s = Sections(95);
       s.push_back(Languages(1));
       return MakeDll(0x200, 0x1000, s);
     },
     nullptr},
    {"97 sections", [] { return MakeDll(0x200, 0x1000, Sections(97)); }, "97 sections, at most 96 expected"},
    {"a type name of 256 characters", [] { return MakeDll(0x200, 0x1000, {Languages(1, 256)}); }, nullptr},
    {"a type name of 257 characters", [] { return MakeDll(0x200, 0x1000, {Languages(1, 257)}); },
     "a name of 257 characters at 0x"},
    {"65,536 resources", [] { return MakeDll(0x200, 0x1000, {Languages(kPeMaxResources)}); }, nullptr},
    {"65,537 resources", [] { return MakeDll(0x200, 0x1000, {Languages(kPeMaxResources + 1)}); },
     "more than 65536 resources"},
    {"262,144 directory entries", [] { return MakeDll(0x200, 0x1000, {EmptyNames(4, 65535)}); }, nullptr},
    {"262,145 directory entries", [] { return MakeDll(0x200, 0x1000, {EmptyNames(5, 52428)}); },
     "more than 262144 entries in all"},
    {"65,536 imported functions", [] { return MakeDll(0x200, 0x1000, {Imports(1, kPeMaxImportedFunctions)}); },
     nullptr},
    {"65,537 imported functions",
     [] { return MakeDll(0x200, 0x1000, {Imports(1, kPeMaxImportedFunctions + 1)}); },
     "import table: more than 65536 functions"},
    {"4,096 imported DLLs", [] { return MakeDll(0x200, 0x1000, {Imports(kPeMaxImportedDlls, 1)}); }, nullptr},
    {"4,097 imported DLLs", [] { return MakeDll(0x200, 0x1000, {Imports(kPeMaxImportedDlls + 1, 1)}); },
     "import table: more than 4096 DLLs"},
    {"an imported name of 256 characters", [] { return MakeDll(0x200, 0x1000, {Imports(1, 1, std::string(256, 'F'))}); },
     nullptr},
    {"SizeOfHeaders at the section table's end (5 sections)",
     [] {
       std::vector<SectionMaker> s = Sections(4);
       s.push_back(Languages(1));
       Bytes b = MakeDll(0x200, 0x1000, s);
       EXPECT_EQ(Get32(b, 0x58 + kOptSizeOfHeaders), 0x138u + 40 * 5);
       return b;
     },
     nullptr},
    {"below a page, each section's data at its RVA", [] { return MakeDll(0x200, 0x200, {Filler(), Languages(1)}); },
     nullptr},
    {"below a page, a section's data away from its RVA",
     [] {
       Bytes b = MakeDll(0x200, 0x200, {Filler(), Languages(1)});
       Set32(b, 0x138 + kSecRawOffset, Get32(b, 0x138 + 40 + kSecRawOffset));
       return b;
     },
     "section .s's data at 0x400, expected at its RVA 0x200: below a page the loader maps the file as it lies"},
    {"two languages in order", [] { return TwoLanguages([](Bytes &, size_t) {}); }, nullptr},
    {"two languages out of order",
     [] { return TwoLanguages([](Bytes &b, size_t table) { Set32(b, table + 16, 1), Set32(b, table + 24, 0); }); },
     "damaged resource directory: the table at 0x30 holds 0 after 1, expected named entries ascending"},
    {"a named language",
     [] { return TwoLanguages([](Bytes &b, size_t table) { Set16(b, table + 12, 1), Set16(b, table + 14, 1); }); },
     "damaged resource directory: the table at 0x30 counts 1 named languages, expected languages by id alone"},
    {"an imported name of 257 characters",
     [] { return MakeDll(0x200, 0x1000, {Imports(1, 1, std::string(257, 'F'))}); },
     "import table: the functions of KERNEL32.dll: a name at RVA 0x"},
};

TEST(PeReaderLimits, EachIsTakenAtItsBoundaryAndRefusedOnePast) {
  for (const Boundary &c : kBoundaries) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.make();
    PeImage image = ParsePeImage(bytes.data(), bytes.size());
    if (!c.refusal) {
      EXPECT_TRUE(image.valid) << image.error;
    } else {
      EXPECT_FALSE(image.valid);
      EXPECT_NE(image.error.find(c.refusal), std::string::npos) << "got: " << image.error;
    }
  }
}

// The writer's directory holds as many resources as the reader takes, and
// no more.
TEST(PeWriterLimits, ResourcesAtTheReadersLimitAreWrittenAndOneMoreRefused) {
  Bytes templateDll = MakeDll(0x200, 0x1000, {Languages(1)}), out;
  std::vector<PeResourceData> resources;
  for (size_t i = 0; i < kPeMaxResources; ++i)
    resources.push_back({IdKey(10), IdKey(uint16_t(i / 2)), uint16_t(i % 2), 1252, Bytes(1, uint8_t(i))});
  std::string error;
  ASSERT_TRUE(PeReplaceResources(templateDll, resources, out, error)) << error;
  PeImage image = ParsePeImage(out.data(), out.size());
  ASSERT_TRUE(image.valid) << image.error;
  EXPECT_EQ(image.resources.size(), kPeMaxResources);
  resources.push_back({IdKey(11), IdKey(1), 0, 1252, Bytes(1, 0)});
  out.clear();
  EXPECT_FALSE(PeReplaceResources(templateDll, resources, out, error));
  EXPECT_EQ(error, "65537 resources, at most 65536 expected");
  EXPECT_TRUE(out.empty());
}

std::vector<PeResourceData> OfOneType(size_t count) {
  std::vector<PeResourceData> resources;
  for (size_t i = 0; i < count; ++i) resources.push_back({IdKey(10), IdKey(uint16_t(i)), 0, 1252, Bytes(1, 1)});
  return resources;
}
std::vector<PeResourceData> InLanguages(size_t count) {
  std::vector<PeResourceData> resources;
  for (size_t i = 0; i < count; ++i) resources.push_back({IdKey(10), IdKey(1), uint16_t(i), 1252, Bytes(1, 1)});
  return resources;
}

// What the writer takes of a template and what it refuses, at each rule's
// boundary.
TEST(PeWriterLimits, EachTemplateRuleAtItsBoundary) {
  const PeResourceData english = {IdKey(10), IdKey(1), 1033, 1252, Bytes(3, 1)};
  PeResourceData neutral = english;
  neutral.language = 0;
  const SectionMaker relocations = {[](uint32_t) { return Bytes(8, 0); }, UINT32_MAX, ".reloc"};
  const SectionMaker data = {[](uint32_t) { return Bytes(8, 0); }, UINT32_MAX, ".data"};
  auto withDirectories = [](uint32_t count) {
    Bytes b = MakeDll(0x200, 0x1000, {Languages(1)});
    Set32(b, ParsePeImage(b.data(), b.size()).optionalHeaderOffset + 92, count);
    return b;
  };
  auto signedWith = [](uint32_t size) {
    Bytes b = MakeDll(0x200, 0x1000, {Languages(1)});
    Set32(b, ParsePeImage(b.data(), b.size()).directoriesOffset + 8 * 4 + 4, size);
    return b;
  };
  const struct {
    const char *name;
    Bytes templateDll;
    std::vector<PeResourceData> resources;
    const char *refusal;  // null where the writer takes it
  } cases[] = {
      {"three data directories, the resources' the last", withDirectories(3), {english}, nullptr},
      {"two data directories", withDirectories(2), {english}, "no resource directory"},
      {"a security directory of 0 bytes", signedWith(0), {english}, nullptr},
      {"a security directory of 1 byte", signedWith(1), {english}, "signed; a new resource section would break"},
      {"relocations after the resources", MakeDll(0x200, 0x1000, {Languages(1), relocations}), {english}, nullptr},
      {"data after the resources", MakeDll(0x200, 0x1000, {Languages(1), data}), {english},
       "section .data follows the resources; only relocations may"},
      {"one resource in two languages", MakeDll(0x200, 0x1000, {Languages(1)}), {english, neutral}, nullptr},
      {"one resource twice in one language", MakeDll(0x200, 0x1000, {Languages(1)}), {english, english},
       "resource 10 1 given twice"},
      {"65,535 ids of one type", MakeDll(0x200, 0x1000, {Languages(1)}), OfOneType(0xFFFF), nullptr},
      {"65,536 ids of one type", MakeDll(0x200, 0x1000, {Languages(1)}), OfOneType(0x10000),
       "more than 65535 resources of type 10 named by id: a table of the resource directory holds at most"},
      {"65,535 languages of one resource", MakeDll(0x200, 0x1000, {Languages(1)}), InLanguages(0xFFFF), nullptr},
      {"65,536 languages of one resource", MakeDll(0x200, 0x1000, {Languages(1)}), InLanguages(0x10000),
       "more than 65535 languages of 10 1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    std::string error;
    EXPECT_EQ(PeReplaceResources(c.templateDll, c.resources, out, error), !c.refusal) << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      EXPECT_TRUE(out.empty());
    } else {
      PeImage image = ParsePeImage(out.data(), out.size());
      EXPECT_TRUE(image.valid) << image.error;
      EXPECT_EQ(image.resources.size(), c.resources.size());
    }
  }
}

// The reader's own count of its work: doubling what the file holds about
// doubles it, and a count that the file cannot hold costs nothing.
TEST(PeReaderWork, GrowsInProportionToTheFile) {
  auto steps = [](const Bytes &b) {
    PeImage image = ParsePeImage(b.data(), b.size());
    EXPECT_TRUE(image.valid) << image.error;
    return double(image.steps);
  };
  const struct {
    const char *name;
    std::function<Bytes(size_t)> make;
  } kinds[] = {
      {"resources", [](size_t n) { return MakeDll(0x200, 0x1000, {Languages(n)}); }},
      {"names", [](size_t n) { return MakeDll(0x200, 0x1000, {EmptyNames(2, n)}); }},
      {"imports", [](size_t n) { return MakeDll(0x200, 0x1000, {Imports(n / 8, 8)}); }},
      {"sections and resources",
       [](size_t n) {
         std::vector<SectionMaker> s = Sections(n / 256);
         s.push_back(Languages(n));
         return MakeDll(0x200, 0x1000, s);
       }},
  };
  for (const auto &kind : kinds) {
    SCOPED_TRACE(kind.name);
    Bytes small = kind.make(12000), large = kind.make(24000);
    double files = double(large.size()) / double(small.size()), work = steps(large) / steps(small);
    EXPECT_GT(files, 1.6);
    EXPECT_LT(work, 1.25 * files) << steps(small) << " steps for " << small.size() << " bytes, " << steps(large)
                                   << " for " << large.size();
  }
}

TEST_F(CraftedLibrary, A65535SectionCountCostsNoMoreThanTheSkinItself) {
  Bytes copy = skin;
  Set16(copy, image.coffHeaderOffset + 2, 0xFFFF);
  copy.resize(copy.size() + 0xFFFF * 40, 0);
  PeImage parsed = ParsePeImage(copy.data(), copy.size());
  EXPECT_FALSE(parsed.valid);
  EXPECT_LT(parsed.steps, image.steps);
}

// Resources given in no order, with a name that is a prefix of another,
// names and ids at each level and two languages.
std::vector<PeResourceData> Scrambled() {
  std::vector<PeResourceData> given;
  for (const char *type : {"ZZ", "#10", "AB", "#2", "A"})
    for (const char *name : {"#7", "NOTE", "#3", "N"})
      for (uint16_t language : {1033, 0}) {
        auto key = [](const char *text) { return text[0] == '#' ? IdKey(uint16_t(atoi(text + 1))) : NameKey(text); };
        given.push_back({key(type), key(name), language, 1252, Bytes(3, uint8_t(given.size()))});
      }
  return given;
}

// The writer lays every table out in the loader's order (named entries
// first by name, then ids, each ascending), whatever order it is given;
// the reader, which holds a library to that order, reads them back in it.
TEST(PeWriter, WritesEveryTableInTheLoadersOrderWhateverOrderItIsGiven) {
  Bytes templateDll = MakeDll(0x200, 0x1000, {Languages(1)}), out;
  std::string error;
  ASSERT_TRUE(PeReplaceResources(templateDll, Scrambled(), out, error)) << error;
  PeImage written = ParsePeImage(out.data(), out.size());
  ASSERT_TRUE(written.valid) << written.error;
  std::vector<std::string> order;
  for (const PeResource &r : written.resources)
    if (r.language == 0) order.push_back(r.type.ToString() + "/" + r.name.ToString());
  const std::vector<std::string> names = {"N", "NOTE", "3", "7"};
  std::vector<std::string> expected;
  for (const char *type : {"A", "AB", "ZZ", "2", "10"})
    for (const std::string &name : names) expected.push_back(type + ("/" + name));
  EXPECT_EQ(order, expected);
  ASSERT_EQ(written.resources.size(), 2 * expected.size());
  EXPECT_EQ(written.resources[0].language, 0);
  EXPECT_EQ(written.resources[1].language, 1033);
}

}  // namespace

#ifdef _WIN32
namespace {

enum class Loader { kLoads, kRefuses, kCrashes, kHangs, kMisses };
const char *LoaderWord(Loader l) {
  const char *words[] = {"loads", "refuses", "crashes", "hangs", "misses"};
  return words[int(l)];
}

// What the host asks of a library, as load_library takes it: each of a
// library's resources, and its exports by name.
std::string Asks(const PeImage &library) {
  std::string asks;
  auto key = [](const ResourceKey &k) { return k.isId ? "#" + std::to_string(k.id) : k.name; };
  for (const PeResource &r : library.resources) asks += " " + key(r.type) + "/" + key(r.name);
  for (const PeExport &e : library.exports) asks += " !" + e.name;
  return asks;
}

// What the system loader does with the file: maps it and resolves its
// imports, or refuses it, or crashes in the entry point it then calls (a
// crafted file may overlay the code the entry point runs), or maps it but
// misses a resource or export of `asks`; asked in a child process,
// load_library.exe beside the tests.
Loader SystemLoader(const Bytes &bytes, const std::string &path, const std::string &asks) {
  if (!WriteWholeFile(path, bytes)) {
    ADD_FAILURE() << "cannot write " << path;
    return Loader::kRefuses;
  }
  std::string name = path;
  for (char &c : name)
    if (c == '/') c = '\\';
  std::string command = "\"" + BesideTestProgram("load_library.exe") + "\" \"" + name + "\"" + asks;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  Loader result = Loader::kRefuses;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot run " << command;
  } else {
    DWORD status = 1;
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 4);
      WaitForSingleObject(process.hProcess, INFINITE);
      result = Loader::kHangs;
    } else {
      GetExitCodeProcess(process.hProcess, &status);
      result = status == 0   ? Loader::kLoads
               : status == 1 ? Loader::kRefuses
               : status == 4 ? Loader::kMisses
                             : Loader::kCrashes;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  remove(path.c_str());
  return result;
}

// Why check, judging the bytes as data, refuses them as a library; empty
// when it takes them.
std::string CheckRefusal(const Bytes &bytes) {
  Library library;
  std::string error;
  if (!OpenLibraryBytes("crafted.dll", bytes, library, error)) return error;
  FindingList violations;
  CheckImports(library, violations);
  return violations.empty() ? "" : violations.shown[0].message;
}

// Every file of the crafted tables and every boundary file: what check
// takes, the system loader loads, and serves every resource and export the
// built skin has (the handmade boundary files are asked nothing). Where
// the loader loads a file that check refuses, check is the stricter; those
// are listed. What Wine 8.0, the loader these tests run under, did with
// the crafted files of the loader rules:
// - refuses: unequal alignments below a page, section data away from its
//   RVA below a page, .bss without write access, .text without execute;
// - misses: resource tables out of order or miscounted, export names out
//   of order or twice, a name of a function past the table, a forwarder
//   (FindResource and GetProcAddress search by halves, as Windows does);
// - crashes: a TLS template past the image, an export name or directory
//   outside the image;
// - loads, more lenient than the documented rules, which check holds:
//   SizeOfHeaders short of the section table or off the file alignment,
//   SizeOfImage off the section alignment, sections of data, resources or
//   imports mapped without read access, exports outside the image or into
//   data, ordinal base 0 or ordinals past 65535, a TLS index outside the
//   image or in read-only data, a TLS callback in data, a TLS template
//   that ends before it starts.
TEST_F(CraftedLibrary, TheSystemLoaderLoadsEveryFileCheckTakes) {
  Scratch scratch;
  std::string path = scratch.File("loaded", ".dll");
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Crafted &c : kCrafted) {
    files.push_back({c.name, skin});
    c.patch(files.back().second, image);
  }
  for (const Crafted &c : kCraftedImports) {
    files.push_back({c.name, skin});
    c.patch(files.back().second, image);
  }
  for (const Crafted &c : kCraftedTaken) {
    files.push_back({c.name, skin});
    c.patch(files.back().second, image);
  }
  size_t patched = files.size();
  for (const Boundary &c : kBoundaries) files.push_back({c.name, c.make()});
  files.push_back({"the built skin", skin});
  const std::string asks = Asks(image);
  for (size_t i = 0; i < files.size(); ++i) {
    const auto &file = files[i];
    std::string refusal = CheckRefusal(file.second);
    Loader loader = SystemLoader(file.second, path, i < patched || i + 1 == files.size() ? asks : "");
    EXPECT_TRUE(loader == Loader::kLoads || !refusal.empty()) << file.first << ": check takes it, the loader "
                                                              << LoaderWord(loader);
    printf("[ loader   ] %-55s %-8s check: %s\n", file.first.c_str(), LoaderWord(loader),
           refusal.empty() ? "takes it" : refusal.c_str());
  }
}

// The system loader finds every resource the writer lays out, given in no
// order: its tables are in the order the loader searches them by.
TEST(PeWriter, TheSystemLoaderFindsEveryResourceWritten) {
  Scratch scratch;
  Bytes templateDll = MakeDll(0x200, 0x1000, {Languages(1)}), out;
  std::string error;
  ASSERT_TRUE(PeReplaceResources(templateDll, Scrambled(), out, error)) << error;
  PeImage written = ParsePeImage(out.data(), out.size());
  EXPECT_EQ(SystemLoader(out, scratch.File("written", ".dll"), Asks(written)), Loader::kLoads);
}

}  // namespace
#endif

namespace {

// A .res file: the empty leading entry, then `count` resources of type
// RCDATA (or a type named by `typeNameLength` characters), each with 4
// bytes of data.
Bytes ResFile(size_t count, size_t typeNameLength = 0) {
  Bytes b = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  b.resize(32, 0);
  for (size_t i = 0; i < count; ++i) {
    size_t at = b.size();
    b.resize(at + 8, 0);
    if (typeNameLength) {
      for (size_t k = 0; k < typeNameLength; ++k) b.push_back('T'), b.push_back(0);
      b.push_back(0), b.push_back(0);
    } else {
      b.insert(b.end(), {0xFF, 0xFF, 10, 0});
    }
    b.insert(b.end(), {0xFF, 0xFF, uint8_t(i), uint8_t(i >> 8)});
    while ((b.size() - at) % 4) b.push_back(0);
    b.resize(b.size() + 16, 0);
    Set32(b, at, 4);
    Set32(b, at + 4, uint32_t(b.size() - at));
    b.insert(b.end(), {1, 2, 3, 4});
  }
  return b;
}

TEST(ResReaderLimits, EachIsTakenAtItsBoundaryAndRefusedOnePast) {
  const struct {
    const char *name;
    Bytes bytes;
    ResFault refusal;
  } cases[] = {
      {"65,536 resources", ResFile(kPeMaxResources), ResFault::kNone},
      {"65,537 resources", ResFile(kPeMaxResources + 1), ResFault::kTooMany},
      {"a type name of 256 characters", ResFile(1, kPeMaxNameLength), ResFault::kNone},
      {"a type name of 257 characters", ResFile(1, kPeMaxNameLength + 1), ResFault::kEntryKey},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PeResource> resources;
    ResFileFault damage;
    EXPECT_EQ(ParseResFile(c.bytes.data(), c.bytes.size(), resources, damage), c.refusal == ResFault::kNone)
        << damage.text;
    EXPECT_EQ(damage.fault, c.refusal) << damage.text;
  }
}

TEST(ResReaderWork, GrowsInProportionToTheFile) {
  for (size_t nameLength : {size_t(0), size_t(40)}) {
    Bytes small = ResFile(12000, nameLength), large = ResFile(24000, nameLength);
    std::vector<PeResource> resources;
    ResFileFault damage;
    uint64_t smallSteps = 0, largeSteps = 0;
    ASSERT_TRUE(ParseResFile(small.data(), small.size(), resources, damage, &smallSteps)) << damage.text;
    resources.clear();
    ASSERT_TRUE(ParseResFile(large.data(), large.size(), resources, damage, &largeSteps)) << damage.text;
    double files = double(large.size()) / double(small.size());
    EXPECT_LT(double(largeSteps) / double(smallSteps), 1.25 * files) << smallSteps << " and " << largeSteps;
    EXPECT_GT(smallSteps, 12000u);
  }
}

}  // namespace
