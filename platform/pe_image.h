// Reading the parts of a PE image that the tools and tests look at: the
// resource directory, the export table and the imports. Pure byte parsing
// over a file's bytes, for any OS; every offset is checked against the
// image before it is read. The headers and sections are judged as the
// system loader judges them before it maps a DLL (or more strictly), and
// only the bytes the loader maps are read, so that what is read here is
// what the host gets. The work is linear in the file's size (n log n where
// the resource directory's parts are sorted to find overlaps). The header fields the writer
// touches are checked here once and stored, so that it reads nothing else.
#ifndef PLATFORM_PE_IMAGE_H
#define PLATFORM_PE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A resource type or name: an integer id, or a string (upper case as the
// resource compiler stores it).
struct ResourceKey {
  bool isId = true;
  uint16_t id = 0;
  std::string name;

  bool operator==(const ResourceKey &other) const {
    return isId == other.isId && (isId ? id == other.id : name == other.name);
  }
  std::string ToString() const;  // "10" or "DORV_DIM"
};

// An integer id, and a string key as the resource compiler stores it.
ResourceKey IdKey(uint16_t id);
ResourceKey NameKey(const char *name);

struct PeResource {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  uint32_t size = 0;
  size_t dataOffset = 0;   // file offset of the data
  size_t entryOffset = 0;  // file offset of the data entry (RVA, size, code page)
};

struct PeExport {
  uint32_t ordinal = 0;
  std::string name;  // empty for an export by ordinal alone
};

// A function a DLL imports: by name, or by ordinal alone.
struct PeImportedFunction {
  std::string name;  // empty for an import by ordinal
  uint16_t ordinal = 0;
  bool byOrdinal = false;
};

struct PeImport {
  std::string dll;
  std::vector<PeImportedFunction> functions;
};

struct PeSection {
  std::string name;
  uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0;
  uint32_t characteristics = 0;
};

// Why the reader refused a file: the rule it breaks. The headers' faults
// make it no image the loader maps; the rest are faults of the directories
// the loader reads.
enum class PeFault : uint8_t {
  kNone,
  kNoMzHeader,
  kNoPeSignature,
  kOptionalHeader,    // too short, past the file's end, or of unknown magic
  kFileAlignment,     // not a power of two from 512 to 64 K
  kSectionAlignment,  // not a power of two, below the file's, or unequal to it below a page
  kImageBase,         // off 64 K
  kSectionCount,      // more than the loader takes
  kSectionTable,      // past the file's end
  kSizeOfHeaders,     // short of the section table, past the file, off the file alignment
  kSectionAddress,    // not right after the headers or the section before
  kSectionSize,       // mapping nothing, or wrapping past 4 GB
  kSectionData,       // over the headers, past the file, off the file alignment, away from its RVA below a page
  kSectionAccess,     // without the access its contents need
  kSizeOfImage,       // short of the sections' end, or off the section alignment
  kEntryPoint,        // outside the executable sections
  kExportDirectory,   // outside the file data, counts, ordinals, tables
  kExportName,        // outside the file data, or naming no function
  kExportNameOrder,   // not in ascending strcmp order, as GetProcAddress searches
  kExportTarget,      // a forwarder, outside the image, or not in code
  kImportTable,
  kRelocations,
  kTls,
  kResourceDirectory,  // the tables, entries and data: outside, shared, reached twice, too many
  kResourceOrder,      // a table not in the order the loader searches it by, or miscounted
};

// The resource directory's faults: the headers were sound, so the file is
// a library, but one whose resources lie.
inline bool PeResourceFault(PeFault fault) {
  return fault == PeFault::kResourceDirectory || fault == PeFault::kResourceOrder;
}

struct PeImage {
  bool valid = false;
  // What the reader refused the bytes for, where in the file the fault
  // lies, and why in words (for a resource fault starting "damaged
  // resource directory: ").
  PeFault fault = PeFault::kNone;
  uint64_t faultAt = 0;
  std::string error;
  uint16_t machine = 0;
  bool isDll = false;
  // Where the headers lie, for code that rewrites them. All of them lie
  // inside the file and before sizeOfHeaders, which no section's data does.
  size_t coffHeaderOffset = 0;
  size_t optionalHeaderOffset = 0;
  size_t optionalHeaderSize = 0;  // SizeOfOptionalHeader, which covers the directories
  size_t directoriesOffset = 0;
  uint32_t directoryCount = 0;  // NumberOfRvaAndSizes, cut to what the header holds
  size_t sectionTableOffset = 0;
  uint32_t sizeOfHeaders = 0;
  // Powers of two, the file's from 512 to 64 K, the section's no smaller.
  uint32_t fileAlignment = 0, sectionAlignment = 0;
  bool isPe32Plus = false;
  uint32_t imageBase = 0;  // PE32's; a multiple of 64 K
  uint32_t checksum = 0;
  std::vector<PeSection> sections;
  std::string exportDllName;
  std::vector<PeExport> exports;
  std::vector<std::string> importedDlls;
  std::vector<PeImport> imports;  // one per DLL, in the order of importedDlls
  std::vector<PeResource> resources;
  // The reader's own count of its work (fields, entries and bytes read,
  // sections searched), so that tests can show it grows with the input
  // alone.
  uint64_t steps = 0;
};

// Parses `bytes`; on failure `valid` is false and `error` says why.
PeImage ParsePeImage(const uint8_t *bytes, size_t size);

// Why an image is no 32-bit x86 image (PE32, machine i386), the only kind
// the host loads; empty when it is one. Also for an image refused after its
// headers were read: another layout misreads as damage, and this says why.
std::string PeNotWin32Reason(const PeImage &image);

// An offset or field as the messages about damage give it: 0x1A2B.
std::string PeHex(uint64_t value);

// The loader's limit on the number of sections; a skin has seven.
constexpr uint32_t kPeMaxSections = 96;
// Image bases are multiples of 64 K, as the loader maps them.
constexpr uint32_t kPeImageBaseAlignment = 0x10000;
// Import descriptors, and functions imported in all.
constexpr size_t kPeMaxImportedDlls = 4096;
constexpr size_t kPeMaxImportedFunctions = 65536;
// Longest DLL, function or resource name read, in characters: far above
// any a skin holds, and small enough that names copied once per resource
// stay within a few megabytes.
constexpr size_t kPeMaxNameLength = 256;
// Limits on what a resource directory may hold: far above any library's,
// far below what would exhaust memory.
constexpr size_t kPeMaxResources = 65536;
constexpr size_t kPeMaxResourceEntries = 262144;
// Export address and name tables longer than this are taken as damage.
constexpr uint32_t kPeMaxExports = 65536;
constexpr uint16_t kPeMachineI386 = 0x014C;

// Offset of the code page field inside a resource data entry.
constexpr size_t kPeDataEntryCodePageOffset = 8;
// Index of the resource table among the optional header's data directories.
constexpr uint32_t kPeDirectoryResource = 2;
// Set in a resource directory entry: the name is a string, or the target a
// directory rather than a data entry.
constexpr uint32_t kPeResourceHighBit = 0x80000000u;
// Offset of CheckSum inside the optional header (PE32 and PE32+ alike).
constexpr size_t kPeOptionalChecksumOffset = 64;

#endif  // PLATFORM_PE_IMAGE_H
