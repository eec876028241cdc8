#include "platform/pe_image.h"

#include <cstdio>
#include <algorithm>
#include <set>

namespace {

constexpr uint32_t kDirectoryExport = 0;
constexpr uint32_t kDirectoryImport = 1;
constexpr uint32_t kDirectoryBaseRelocation = 5;
constexpr uint32_t kDirectoryTls = 9;
constexpr uint32_t kScnCntCode = 0x00000020;
constexpr uint32_t kScnCntInitializedData = 0x00000040;
constexpr uint32_t kScnCntUninitializedData = 0x00000080;
constexpr uint32_t kScnMemExecute = 0x20000000;
constexpr uint32_t kScnMemRead = 0x40000000;
constexpr uint32_t kScnMemWrite = 0x80000000;
// Below a page the loader maps the file as it lies: sections at their own
// file offsets, and the file and section alignments equal.
constexpr uint32_t kPageSize = 0x1000;
constexpr size_t kTlsDirectorySize = 24;
constexpr uint16_t kRelocationAbsolute = 0;  // padding, applies nothing
constexpr uint16_t kRelocationHighLow = 3;   // a 32-bit address
constexpr uint32_t kMaxDirectories = 16;
constexpr uint16_t kOptionalMagicPe32 = 0x10B;
constexpr uint16_t kOptionalMagicPe32Plus = 0x20B;
constexpr uint16_t kCharacteristicDll = 0x2000;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kImportDescriptorSize = 20;
constexpr uint32_t kImportByOrdinal = 0x80000000u;
constexpr size_t kResourceTableSize = 16;
constexpr size_t kResourceEntrySize = 8;
constexpr size_t kResourceDataEntrySize = 16;
constexpr uint32_t kMinFileAlignment = 512;
constexpr uint32_t kMaxFileAlignment = 65536;

// Fields of the optional header, as offsets into it (PE32 and PE32+).
constexpr size_t kOptAddressOfEntryPoint = 16;
constexpr size_t kOptImageBase = 28;
constexpr size_t kOptSectionAlignment = 32;
constexpr size_t kOptFileAlignment = 36;
constexpr size_t kOptSizeOfImage = 56;
constexpr size_t kOptSizeOfHeaders = 60;
// Where the data directories start, and so the least SizeOfOptionalHeader.
constexpr size_t kPe32Directories = 96;
constexpr size_t kPe32PlusDirectories = 112;

// A section as the loader maps it: `mapped` bytes from its RVA (its
// virtual size, or its file data's when that is 0, rounded up to the
// section alignment), of which the first `fromFile` come from the file at
// `rawOffset`, the rest zeros.
struct Section {
  uint32_t virtualAddress, mapped, rawOffset, fromFile;
  uint32_t characteristics;
  std::string name;
  bool Executable() const { return (characteristics & kScnMemExecute) != 0; }
  bool Readable() const { return (characteristics & kScnMemRead) != 0; }
  bool Writable() const { return (characteristics & kScnMemWrite) != 0; }
};

// A name from the file as messages quote it: printable ASCII as it is,
// other bytes as \xNN, so that no byte of it acts on a terminal.
std::string EscapedName(const std::string &name) {
  std::string text;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text.push_back(char(c));
    } else {
      char code[8];
      snprintf(code, sizeof code, "\\x%02X", c);
      text += code;
    }
  }
  return text;
}

// Stores why the file is refused: the fault, where in the file it lies,
// and the words for people; false, for the caller to return.
bool Refuse(PeImage &image, PeFault fault, uint64_t at, std::string text) {
  image.fault = fault;
  image.faultAt = at;
  image.error = std::move(text);
  return false;
}

bool IsPowerOfTwo(uint32_t value) { return value && !(value & (value - 1)); }
uint64_t AlignUp(uint64_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

struct Reader {
  const uint8_t *bytes;
  size_t size;
  std::vector<Section> sections;  // ascending and adjacent, as ReadHeaders checks
  uint32_t imageBase = 0;
  mutable uint64_t steps = 0;

  bool Has(size_t offset, size_t count) const {
    return offset <= size && count <= size - offset;
  }
  uint16_t U16(size_t offset) const {
    return Has(offset, 2) ? uint16_t(bytes[offset] | bytes[offset + 1] << 8) : 0;
  }
  uint32_t U32(size_t offset) const {
    if (!Has(offset, 4)) return 0;
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
  }
  // The section whose mapped bytes hold an RVA, or null: a binary search,
  // as the sections are in ascending order.
  const Section *SectionOf(uint32_t rva) const {
    size_t low = 0, high = sections.size();
    while (low < high) {
      ++steps;
      size_t middle = low + (high - low) / 2;
      if (sections[middle].virtualAddress <= rva) low = middle + 1;
      else high = middle;
    }
    if (low == 0) return nullptr;
    const Section &s = sections[low - 1];
    return rva - s.virtualAddress < s.mapped ? &s : nullptr;
  }
  // File offset of an RVA and the bytes of its section's file data from
  // there, as far as the loader maps them; false when no section maps file
  // data there. The sum is taken in 64 bits so that at 32 bits it cannot
  // wrap onto other bytes.
  bool Locate(uint32_t rva, size_t &offset, size_t &left) const {
    const Section *s = SectionOf(rva);
    if (!s) return false;
    uint32_t into = rva - s->virtualAddress;
    uint64_t at = uint64_t(s->rawOffset) + into;
    if (into >= s->fromFile || at >= size) return false;
    offset = size_t(at);
    left = s->fromFile - into;
    if (left > size - offset) left = size - offset;
    return true;
  }
  // True when `count` bytes from an RVA lie in one section's mapped bytes.
  bool Mapped(uint32_t rva, uint64_t count) const {
    const Section *s = SectionOf(rva);
    return s && count <= s->mapped - (rva - s->virtualAddress);
  }
  // File offset of an RVA, or SIZE_MAX when no section's file data holds it.
  size_t Offset(uint32_t rva) const {
    size_t offset, left;
    return Locate(rva, offset, left) ? offset : SIZE_MAX;
  }
  // A zero-terminated name at an RVA; false when it is not all in one
  // section's file data or longer than kPeMaxNameLength.
  bool Name(uint32_t rva, std::string &text) const {
    text.clear();
    size_t at, left;
    if (!Locate(rva, at, left)) return false;
    for (size_t i = 0; i < left && i <= kPeMaxNameLength; ++i) {
      ++steps;
      if (bytes[at + i] == 0) return true;
      text.push_back(char(bytes[at + i]));
    }
    return false;
  }
  // The same where a bad name is no damage: cut at the limit, empty when
  // outside.
  std::string CString(uint32_t rva) const {
    std::string text;
    Name(rva, text);
    if (text.size() > kPeMaxNameLength) text.resize(kPeMaxNameLength);
    return text;
  }
};

// The export directory as GetProcAddress reads it: every table inside the
// file data the loader maps, the names in ascending strcmp order (it
// searches them by halves), each naming a function of the table, ordinals
// from 1 to 65535, and every function the library's own code: not a
// forwarder (an address inside the export directory), not outside the
// image, not in resource data or any other section that is not code.
// Names are matched to functions through the ordinal table in one pass,
// so the work grows with the counts, not with their product.
bool ReadExports(const Reader &r, uint32_t rva, uint32_t directorySize, uint32_t resourceRva, PeImage &image) {
  auto fail = [&](PeFault fault, uint64_t at, const std::string &what) {
    return Refuse(image, fault, at, "export directory: " + what);
  };
  size_t dir, left;
  if (!r.Locate(rva, dir, left) || left < 40 || !r.SectionOf(rva)->Readable())
    return fail(PeFault::kExportDirectory, image.directoriesOffset,
                "40 bytes at RVA " + PeHex(rva) + " outside the readable file data the loader maps");
  uint32_t base = r.U32(dir + 16);
  uint32_t functionCount = r.U32(dir + 20);
  uint32_t nameCount = r.U32(dir + 24);
  if (functionCount > kPeMaxExports || nameCount > kPeMaxExports)
    return fail(PeFault::kExportDirectory, dir + 20,
                std::to_string(functionCount) + " functions and " + std::to_string(nameCount) + " names, at most " +
                    std::to_string(kPeMaxExports) + " of each expected");
  if (functionCount && (base == 0 || uint64_t(base) + functionCount - 1 > 0xFFFF))
    return fail(PeFault::kExportDirectory, dir + 16,
                "ordinal base " + std::to_string(base) + " with " + std::to_string(functionCount) +
                    " functions, expected ordinals from 1 to 65535");
  image.exportDllName = r.CString(r.U32(dir + 12));
  // A table of `count` entries of `width` bytes, wholly inside file data.
  auto table = [&](size_t field, uint32_t count, size_t width, const char *what, size_t &at) {
    size_t tableLeft;
    uint32_t tableRva = r.U32(dir + field);
    if (count == 0) return true;
    if (r.Locate(tableRva, at, tableLeft) && tableLeft / width >= count) return true;
    return fail(PeFault::kExportDirectory, dir + field,
                "the " + std::string(what) + " of " + std::to_string(count) + " entries at RVA " + PeHex(tableRva) +
                    " runs outside the file data the loader maps");
  };
  size_t functions = 0, names = 0, nameOrdinals = 0;
  if (!table(28, functionCount, 4, "address table", functions) || !table(32, nameCount, 4, "name table", names) ||
      !table(36, nameCount, 2, "ordinal table", nameOrdinals))
    return false;
  std::vector<uint32_t> nameOf(functionCount, 0);  // name RVA + 1 per function; 0 for none
  std::string previous, name;
  for (uint32_t k = 0; k < nameCount; ++k) {
    ++r.steps;
    uint32_t nameRva = r.U32(names + 4 * size_t(k));
    uint16_t index = r.U16(nameOrdinals + 2 * size_t(k));
    if (!r.Name(nameRva, name))
      return fail(PeFault::kExportName, names + 4 * size_t(k),
                  "name " + std::to_string(k + 1) + " at RVA " + PeHex(nameRva) +
                      " lies outside the file data or is longer than " + std::to_string(kPeMaxNameLength));
    if (index >= functionCount)
      return fail(
          PeFault::kExportName, nameOrdinals + 2 * size_t(k),
          EscapedName(name) + " names function " + std::to_string(index) + " of " + std::to_string(functionCount));
    // strcmp's order: bytes compared unsigned, as std::string compares them.
    if (k && !(previous < name))
      return fail(PeFault::kExportNameOrder, names + 4 * size_t(k),
                  EscapedName(name) + " after " + EscapedName(previous) +
                      ", expected the names in ascending order: GetProcAddress searches them by halves");
    if (!nameOf[index]) nameOf[index] = nameRva + 1;
    previous.swap(name);
  }
  for (uint32_t i = 0; i < functionCount; ++i) {
    ++r.steps;
    uint32_t address = r.U32(functions + 4 * size_t(i));
    if (address == 0) continue;
    PeExport e;
    e.ordinal = base + i;
    if (nameOf[i]) e.name = r.CString(nameOf[i] - 1);
    std::string which =
        "export " + std::to_string(e.ordinal) + (e.name.empty() ? "" : " (" + EscapedName(e.name) + ")");
    const Section *s = r.SectionOf(address);
    auto refuse = [&](const std::string &what) {
      return fail(PeFault::kExportTarget, functions + 4 * size_t(i), which + what);
    };
    if (address - rva < directorySize)
      return refuse(" is forwarded to " + EscapedName(r.CString(address)) +
                  ", expected the library's own code");
    if (!s) return refuse(" at RVA " + PeHex(address) + " lies outside the image");
    if (resourceRva && r.SectionOf(resourceRva) == s)
      return refuse(" at RVA " + PeHex(address) + " lies in the resource data, expected the library's own code");
    if (!s->Executable())
      return refuse(" at RVA " + PeHex(address) + " lies in section " + EscapedName(s->name) +
                  ", which is not executable; expected the library's own code");
    image.exports.push_back(e);
  }
  return true;
}

// The import descriptors and every function each names, as the loader
// resolves them: a name or a table it cannot reach, or an address table
// outside the image, stops the load, so it is damage here too.
bool ReadImports(const Reader &r, uint32_t rva, PeImage &image) {
  auto fail = [&](uint64_t where, const std::string &what) {
    return Refuse(image, PeFault::kImportTable, where, "import table: " + what);
  };
  const size_t entry = image.directoriesOffset + 8 * kDirectoryImport;
  size_t at, left;
  if (!r.Locate(rva, at, left)) return fail(entry, "RVA " + PeHex(rva) + " lies in no section's data");
  if (!r.SectionOf(rva)->Readable())
    return fail(entry,
                "RVA " + PeHex(rva) + " lies in section " + EscapedName(r.SectionOf(rva)->name) + ", mapped without read access");
  size_t functions = 0;
  for (size_t i = 0;; ++i, at += kImportDescriptorSize, left -= kImportDescriptorSize) {
    ++r.steps;
    if (left < kImportDescriptorSize) return fail(at, "runs past its section without its closing empty entry");
    uint32_t lookupRva = r.U32(at), nameRva = r.U32(at + 12), addressRva = r.U32(at + 16);
    if (nameRva == 0 && lookupRva == 0 && addressRva == 0) return true;
    if (i == kPeMaxImportedDlls)
      return fail(at, "more than " + std::to_string(kPeMaxImportedDlls) + " DLLs");
    PeImport dll;
    if (!r.Name(nameRva, dll.dll))
      return fail(at + 12, "the name of DLL " + std::to_string(i + 1) + " at RVA " + PeHex(nameRva) +
                  " lies outside the file data or is longer than " + std::to_string(kPeMaxNameLength));
    std::string which = "the functions of " + dll.dll;
    // The lookup table names the functions; the address table, which the
    // loader fills, names them too when there is no lookup table.
    size_t thunk, thunkLeft;
    if (!r.Locate(lookupRva ? lookupRva : addressRva, thunk, thunkLeft))
      return fail(at, which + " at RVA " + PeHex(lookupRva ? lookupRva : addressRva) + " lie in no section's data");
    for (;; thunk += 4, thunkLeft -= 4) {
      ++r.steps;
      if (thunkLeft < 4) return fail(thunk, which + " run past their section");
      uint32_t entry = r.U32(thunk);
      if (entry == 0) break;
      if (functions++ == kPeMaxImportedFunctions)
        return fail(thunk, "more than " + std::to_string(kPeMaxImportedFunctions) + " functions");
      PeImportedFunction function;
      if (entry & kImportByOrdinal) {
        function.byOrdinal = true;
        function.ordinal = uint16_t(entry);
      } else {
        size_t hint, hintLeft;
        if (!r.Locate(entry, hint, hintLeft) || hintLeft < 2 || !r.Name(entry + 2, function.name))
          return fail(thunk, which + ": a name at RVA " + PeHex(entry) +
                      " lies outside the file data or is longer than " + std::to_string(kPeMaxNameLength));
        function.ordinal = r.U16(hint);
      }
      dll.functions.push_back(function);
    }
    // The loader writes one address a function and the closing zero.
    if (!r.Mapped(addressRva, 4 * uint64_t(dll.functions.size() + 1)))
      return fail(at + 16,
                  "the address table of " + dll.dll + " at RVA " + PeHex(addressRva) + " lies outside the image");
    image.importedDlls.push_back(dll.dll);
    image.imports.push_back(dll);
  }
}

// The resource directory: three levels of tables (types, names,
// languages), then data entries, all inside the file data of the section
// the directory starts in. Each table is read at most once, so a table
// that points back at itself or several entries that share one child are
// damage rather than a way to multiply resources; a budget bounds the
// entries read and the resources made in all. No two of the tables, the
// data entries and the resources' data share a byte: a data entry inside
// another resource's data would have the code page step write into that
// data, and shared data would multiply what a reader that copies each
// resource holds.
struct ResourceWalk {
  const Reader &r;
  size_t start, size;  // the directory's first byte in the file, and the bytes up to its section's end
  std::set<size_t> visitedTables;  // a set, as a list would make the walk quadratic in the tables
  size_t entriesLeft = kPeMaxResourceEntries;
  size_t dataLeft = 0;
  std::string damage;  // empty while the directory is sound
  // What each byte range in the file is: a table, a data entry, or the
  // data of the resource of that index.
  struct Part {
    size_t first, count;
    enum Kind { kTable, kDataEntry, kData } kind;
    size_t resource;
  };
  std::vector<Part> parts;

  // The first damage found, at `at` into the directory.
  bool Fail(const std::string &what, size_t at, PeFault fault = PeFault::kResourceDirectory) {
    if (damage.empty()) damage = what, damageAt = start + at, damageFault = fault;
    return false;
  }
  // An offset from the directory's start that `count` bytes follow inside it.
  bool Inside(uint32_t offset, size_t count) const { return offset <= size && count <= size - offset; }

  // The UTF-16 units of the name Key read last, as the loader compares them.
  std::vector<uint16_t> units;
  PeFault damageFault = PeFault::kNone;
  size_t damageAt = 0;  // a file offset

  bool Key(uint32_t nameField, ResourceKey &key) {
    key = ResourceKey();
    units.clear();
    if (!(nameField & kPeResourceHighBit)) {
      key.id = uint16_t(nameField);
      return true;
    }
    key.isId = false;
    uint32_t at = nameField & ~kPeResourceHighBit;
    if (!Inside(at, 2)) return Fail("a name at " + PeHex(at) + " outside the section", at);
    uint16_t length = r.U16(start + at);
    if (length > kPeMaxNameLength)
      return Fail("a name of " + std::to_string(length) + " characters at " + PeHex(at) + ", at most " +
                  std::to_string(kPeMaxNameLength) + " expected",
                  at);
    if (!Inside(at, 2 + 2 * size_t(length)))
      return Fail("a name of " + std::to_string(length) + " characters at " + PeHex(at) + " runs past the section", at);
    for (uint16_t i = 0; i < length; ++i) {
      ++r.steps;
      uint16_t unit = r.U16(start + at + 2 + 2 * size_t(i));
      units.push_back(unit);
      key.name.push_back(unit < 0x80 ? char(unit) : '?');
    }
    return true;
  }

  bool Table(uint32_t at, int level, PeResource &path, PeImage &image) {
    ++r.steps;
    if (!visitedTables.insert(at).second) return Fail("the table at " + PeHex(at) + " is reached twice", at);
    if (!Inside(at, kResourceTableSize)) return Fail("a table at " + PeHex(at) + " outside the section", at);
    size_t count = size_t(r.U16(start + at + 12)) + r.U16(start + at + 14);
    if (!Inside(at, kResourceTableSize + kResourceEntrySize * count))
      return Fail("the table at " + PeHex(at) + " of " + std::to_string(count) + " entries runs past the section", at);
    if (count > entriesLeft)
      return Fail("more than " + std::to_string(kPeMaxResourceEntries) + " entries in all", at);
    entriesLeft -= count;
    parts.push_back({start + at, kResourceTableSize + kResourceEntrySize * count, Part::kTable, 0});
    // The loader finds an entry by halves: the named entries first, as
    // many as the table counts, ascending by their UTF-16 units, then the
    // ids ascending; languages are ids only. Each key once.
    size_t namedCount = r.U16(start + at + 12);
    if (level == 2 && namedCount)
      return Fail("the table at " + PeHex(at) + " counts " + std::to_string(namedCount) +
                  " named languages, expected languages by id alone",
                  at, PeFault::kResourceOrder);
    std::vector<uint16_t> previousUnits;
    std::string previousLabel;
    uint32_t previousField = 0;
    for (size_t i = 0; i < count; ++i) {
      ++r.steps;
      size_t entry = start + at + kResourceTableSize + kResourceEntrySize * i;
      uint32_t nameField = r.U32(entry);
      uint32_t target = r.U32(entry + 4);
      bool named = (nameField & kPeResourceHighBit) != 0;
      if (named != (i < namedCount))
        return Fail("the table at " + PeHex(at) + " counts " + std::to_string(namedCount) +
                        " named entries, but entry " + std::to_string(i + 1) + (named ? " is named" : " is an id"),
                    entry - start, PeFault::kResourceOrder);
      if (level == 0 && !Key(nameField, path.type)) return false;
      if (level == 1 && !Key(nameField, path.name)) return false;
      if (level == 2) path.language = uint16_t(nameField), units.clear();
      std::string label = named ? "\"" + (level ? path.name : path.type).name + "\"" : std::to_string(nameField);
      if (i && i != namedCount && !(named ? previousUnits < units : previousField < nameField))
        return Fail("the table at " + PeHex(at) + " holds " + label + " after " + previousLabel +
                    ", expected named entries ascending, then ids ascending: the loader searches by halves",
                    entry - start, PeFault::kResourceOrder);
      previousUnits.swap(units);
      previousLabel.swap(label);
      previousField = nameField;
      bool isDirectory = (target & kPeResourceHighBit) != 0;
      uint32_t next = target & ~kPeResourceHighBit;
      // Types, names and languages are three levels; data entries come
      // after the third and only there.
      if (level < 2) {
        if (!isDirectory) return Fail("a data entry where the table at " + PeHex(at) + " needs a table", at);
        if (!Table(next, level + 1, path, image)) return false;
      } else if (isDirectory) {
        return Fail("a fourth level of tables below the table at " + PeHex(at), at);
      } else if (!DataEntry(next, path, image)) {
        return false;
      }
    }
    return true;
  }

  bool DataEntry(uint32_t at, const PeResource &path, PeImage &image) {
    if (!Inside(at, kResourceDataEntrySize)) return Fail("a data entry at " + PeHex(at) + " outside the section", at);
    if (image.resources.size() >= kPeMaxResources)
      return Fail("more than " + std::to_string(kPeMaxResources) + " resources", at);
    PeResource resource = path;
    resource.entryOffset = start + at;
    uint32_t rva = r.U32(resource.entryOffset);
    resource.size = r.U32(resource.entryOffset + 4);
    resource.codePage = r.U32(resource.entryOffset + 8);
    size_t left;
    if (resource.size == 0) {
      // Nothing to read: the address need not lie in any section's data.
      size_t offset = r.Offset(rva);
      resource.dataOffset = offset == SIZE_MAX ? 0 : offset;
    } else if (!r.Locate(rva, resource.dataOffset, left) || resource.size > left) {
      return Fail("the data of " + Label(resource) + " (" + std::to_string(resource.size) + " bytes at RVA " +
                  PeHex(rva) + ") lies outside the file data the loader maps",
                  at);
    } else if (!r.SectionOf(rva)->Readable()) {
      return Fail("the data of " + Label(resource) + " lies in section " + EscapedName(r.SectionOf(rva)->name) +
                  ", mapped without read access, where LoadResource's data cannot be read",
                  at);
    }
    if (resource.size > dataLeft)
      return Fail("the resources' data add up to more than the file's " + std::to_string(r.size) + " bytes", at);
    dataLeft -= resource.size;
    size_t index = image.resources.size();
    parts.push_back({resource.entryOffset, kResourceDataEntrySize, Part::kDataEntry, index});
    if (resource.size) parts.push_back({resource.dataOffset, resource.size, Part::kData, index});
    image.resources.push_back(resource);
    return true;
  }

  static std::string Label(const PeResource &resource) {
    return resource.type.ToString() + " " + resource.name.ToString();
  }
  std::string Describe(const Part &part, const PeImage &image) const {
    if (part.kind == Part::kTable) return "the table at " + PeHex(part.first - start);
    const PeResource &resource = image.resources[part.resource];
    if (part.kind == Part::kDataEntry)
      return "the data entry of " + Label(resource) + " at " + PeHex(part.first - start);
    return "the data of " + Label(resource) + " (" + std::to_string(part.count) + " bytes at file offset " +
           PeHex(part.first) + ")";
  }
  // Sorted by where they start, each part must begin at or after the
  // farthest end before it.
  bool NoPartsOverlap(const PeImage &image) {
    r.steps += parts.size();
    std::sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) { return a.first < b.first; });
    size_t farthest = 0;
    for (size_t i = 1; i < parts.size(); ++i) {
      ++r.steps;
      const Part &before = parts[farthest];
      if (parts[i].first < before.first + before.count)
        return Fail(Describe(parts[i], image) + " overlaps " + Describe(before, image), parts[i].first - start);
      if (parts[i].first + parts[i].count > before.first + before.count) farthest = i;
    }
    return true;
  }
};

bool ReadResources(const Reader &r, uint32_t rva, PeImage &image) {
  size_t start, left;
  const size_t entry = image.directoriesOffset + 8 * kPeDirectoryResource;
  if (!r.Locate(rva, start, left))
    return Refuse(image, PeFault::kResourceDirectory, entry,
                  "damaged resource directory: RVA " + PeHex(rva) + " lies in no section's data");
  if (!r.SectionOf(rva)->Readable())
    return Refuse(image, PeFault::kResourceDirectory, entry,
                  "damaged resource directory: it lies in section " + EscapedName(r.SectionOf(rva)->name) +
                      ", mapped without read access, where FindResource finds nothing");
  ResourceWalk walk{r, start, left, {}, kPeMaxResourceEntries, r.size, {}, {}, {}};
  PeResource path;
  if (walk.Table(0, 0, path, image) && walk.NoPartsOverlap(image)) return true;
  image.resources.clear();
  return Refuse(image, walk.damageFault, walk.damageAt, "damaged resource directory: " + walk.damage);
}

// What a section's contents need of the access it is mapped with: data is
// read, uninitialized data is there to be written, code is run. Empty when
// the section has it.
std::string AccessFault(uint32_t characteristics) {
  if ((characteristics & (kScnCntInitializedData | kScnCntUninitializedData)) && !(characteristics & kScnMemRead))
    return "holds data but is mapped without read access: the code faults reading it";
  if ((characteristics & kScnCntUninitializedData) && !(characteristics & kScnMemWrite))
    return "holds uninitialized data but is mapped without write access: the code faults writing it";
  if ((characteristics & kScnCntCode) && !(characteristics & kScnMemExecute))
    return "holds code but is mapped without execute access";
  return "";
}

// The headers up to the section table: every field checked before it is
// stored, in the order the file holds them.
bool ReadHeaders(const Reader &r, PeImage &image, std::vector<Section> &sections) {
  if (!r.Has(0, 64) || r.bytes[0] != 'M' || r.bytes[1] != 'Z') {
    return Refuse(image, PeFault::kNoMzHeader, 0, "no MZ header");
  }
  size_t pe = r.U32(0x3C);
  if (!r.Has(pe, 24) || r.U32(pe) != 0x00004550u) {
    return Refuse(image, PeFault::kNoPeSignature, 0x3C, "no PE signature");
  }
  size_t coff = pe + 4;
  image.machine = r.U16(coff);
  uint16_t sectionCount = r.U16(coff + 2);
  size_t optionalSize = r.U16(coff + 16);
  image.isDll = (r.U16(coff + 18) & kCharacteristicDll) != 0;
  size_t optional = coff + 20;
  if (!r.Has(optional, optionalSize)) {
    return Refuse(image, PeFault::kOptionalHeader, coff + 16,
                  "optional header of " + std::to_string(optionalSize) + " bytes runs past the end of the file");
  }
  // The magic is read only once the header is known to hold it, and the
  // fields up to the directories.
  if (optionalSize < kPe32Directories) {
    return Refuse(image, PeFault::kOptionalHeader, coff + 16,
                  "optional header of " + std::to_string(optionalSize) + " bytes, at least " +
                      std::to_string(kPe32Directories) + " expected");
  }
  uint16_t magic = r.U16(optional);
  // Known before the rest is read, so that a 64-bit image is named as such
  // even where its other layout makes the rest unreadable.
  image.isPe32Plus = magic == kOptionalMagicPe32Plus;
  size_t directories;
  if (magic == kOptionalMagicPe32) {
    directories = kPe32Directories;
  } else if (magic == kOptionalMagicPe32Plus) {
    directories = kPe32PlusDirectories;
  } else {
    return Refuse(image, PeFault::kOptionalHeader, optional,
                  "unknown optional header (magic " + PeHex(magic) + ", expected 0x10B or 0x20B)");
  }
  if (optionalSize < directories) {
    return Refuse(image, PeFault::kOptionalHeader, coff + 16,
                  "optional header of " + std::to_string(optionalSize) + " bytes, at least " +
                      std::to_string(directories) + " expected");
  }
  uint32_t declared = r.U32(optional + directories - 4);
  uint32_t room = uint32_t((optionalSize - directories) / 8);
  image.directoryCount = declared < room ? declared : room;
  if (image.directoryCount > kMaxDirectories) image.directoryCount = kMaxDirectories;

  image.fileAlignment = r.U32(optional + kOptFileAlignment);
  image.sectionAlignment = r.U32(optional + kOptSectionAlignment);
  if (!IsPowerOfTwo(image.fileAlignment) || image.fileAlignment < kMinFileAlignment ||
      image.fileAlignment > kMaxFileAlignment) {
    return Refuse(image, PeFault::kFileAlignment, optional + kOptFileAlignment,
                  "file alignment " + PeHex(image.fileAlignment) + ", expected a power of two from 0x200 to 0x10000");
  }
  if (!IsPowerOfTwo(image.sectionAlignment) || image.sectionAlignment < image.fileAlignment) {
    return Refuse(image, PeFault::kSectionAlignment, optional + kOptSectionAlignment,
                  "section alignment " + PeHex(image.sectionAlignment) +
                      ", expected a power of two no smaller than the file alignment " + PeHex(image.fileAlignment));
  }

  if (image.sectionAlignment < kPageSize && image.fileAlignment != image.sectionAlignment) {
    return Refuse(image, PeFault::kSectionAlignment, optional + kOptSectionAlignment,
                  "section alignment " + PeHex(image.sectionAlignment) + " with file alignment " +
                      PeHex(image.fileAlignment) + ", expected the two equal below a page (" + PeHex(kPageSize) +
                      "): the loader maps such a file as it lies");
  }

  uint32_t imageBase = r.U32(optional + kOptImageBase);
  image.imageBase = imageBase;
  if (!image.isPe32Plus && imageBase % kPeImageBaseAlignment) {
    return Refuse(image, PeFault::kImageBase, optional + kOptImageBase,
                  "image base " + PeHex(imageBase) + ", expected a multiple of 64 K, 0x10000");
  }
  // The loader's limit, checked before the table is read, so that a count
  // of 65,535 costs nothing.
  if (sectionCount > kPeMaxSections) {
    return Refuse(image, PeFault::kSectionCount, coff + 2,
                  std::to_string(sectionCount) + " sections, at most " + std::to_string(kPeMaxSections) +
                      " expected: the loader takes no more");
  }
  size_t sectionTable = optional + optionalSize;
  size_t tableSize = size_t(sectionCount) * kSectionHeaderSize;
  if (!r.Has(sectionTable, tableSize)) {
    return Refuse(image, PeFault::kSectionTable, sectionTable, "section table outside the file");
  }
  image.sizeOfHeaders = r.U32(optional + kOptSizeOfHeaders);
  if (image.sizeOfHeaders < sectionTable + tableSize || image.sizeOfHeaders > r.size) {
    return Refuse(image, PeFault::kSizeOfHeaders, optional + kOptSizeOfHeaders,
                  "SizeOfHeaders " + PeHex(image.sizeOfHeaders) + ", expected from the section table's end " +
                      PeHex(sectionTable + tableSize) + " to the file's size " + PeHex(r.size));
  }
  if (image.sizeOfHeaders % image.fileAlignment) {
    return Refuse(image, PeFault::kSizeOfHeaders, optional + kOptSizeOfHeaders,
                  "SizeOfHeaders " + PeHex(image.sizeOfHeaders) + ", expected a multiple of the file alignment " +
                      PeHex(image.fileAlignment));
  }
  image.coffHeaderOffset = coff;
  image.optionalHeaderOffset = optional;
  image.optionalHeaderSize = optionalSize;
  image.directoriesOffset = optional + directories;
  image.sectionTableOffset = sectionTable;
  image.checksum = r.U32(optional + kPeOptionalChecksumOffset);

  // Sections as the loader lays them out: each at a multiple of the
  // section alignment, the first right after the headers and each next
  // right after the one before, in ascending order, with no gap and no
  // overlap; the file data of each at a multiple of the file alignment.
  uint64_t nextRva = AlignUp(image.sizeOfHeaders, image.sectionAlignment);
  for (uint16_t i = 0; i < sectionCount; ++i) {
    ++r.steps;
    size_t s = sectionTable + kSectionHeaderSize * size_t(i);
    PeSection section;
    for (size_t k = 0; k < 8 && r.bytes[s + k]; ++k) section.name.push_back(char(r.bytes[s + k]));
    section.virtualSize = r.U32(s + 8);
    section.virtualAddress = r.U32(s + 12);
    section.rawSize = r.U32(s + 16);
    section.rawOffset = r.U32(s + 20);
    section.characteristics = r.U32(s + 36);
    // A virtual size of 0 maps the file data's size.
    uint32_t span = section.virtualSize ? section.virtualSize : section.rawSize;
    uint64_t mapped = AlignUp(span, image.sectionAlignment);
    if (section.virtualAddress != nextRva) {
      return Refuse(image, PeFault::kSectionAddress, s + 12,
                    "section " + EscapedName(section.name) + " at RVA " + PeHex(section.virtualAddress) + ", expected " +
                        PeHex(nextRva) + (i ? ", right after the section before it" : ", right after the headers") +
                        ": the loader takes sections in order, with no gap or overlap");
    }
    if (span == 0 || uint64_t(section.virtualAddress) + mapped > 0xFFFFFFFFu) {
      return Refuse(image, PeFault::kSectionSize, s + 8,
                    "section " + EscapedName(section.name) + " at RVA " + PeHex(section.virtualAddress) + " of " + PeHex(span) +
                        " bytes " + (span ? "wraps past 4 GB" : "maps nothing"));
    }
    if (section.rawSize &&
        (section.rawOffset < image.sizeOfHeaders || uint64_t(section.rawOffset) + section.rawSize > r.size)) {
      return Refuse(image, PeFault::kSectionData, s + 20,
                    "section " + EscapedName(section.name) + "'s data at " + PeHex(section.rawOffset) + " of " +
                        PeHex(section.rawSize) + " bytes, expected after the headers (" + PeHex(image.sizeOfHeaders) +
                        ") and inside the file (" + PeHex(r.size) + ")");
    }
    if (section.rawSize && section.rawOffset % image.fileAlignment) {
      return Refuse(image, PeFault::kSectionData, s + 20,
                    "section " + EscapedName(section.name) + "'s data at " + PeHex(section.rawOffset) +
                        ", expected a multiple of the file alignment " + PeHex(image.fileAlignment));
    }
    if (section.rawSize && image.sectionAlignment < kPageSize && section.rawOffset != section.virtualAddress) {
      return Refuse(image, PeFault::kSectionData, s + 20,
                    "section " + EscapedName(section.name) + "'s data at " + PeHex(section.rawOffset) + ", expected at its RVA " +
                        PeHex(section.virtualAddress) + ": below a page the loader maps the file as it lies");
    }
    std::string access = AccessFault(section.characteristics);
    if (!access.empty()) {
      return Refuse(image, PeFault::kSectionAccess, s + 36,
                    "section " + EscapedName(section.name) + " (characteristics " + PeHex(section.characteristics) + ") " + access);
    }
    nextRva = section.virtualAddress + mapped;
    uint32_t fromFile = section.rawSize < span ? section.rawSize : span;
    sections.push_back({section.virtualAddress, uint32_t(mapped), section.rawOffset, fromFile,
                        section.characteristics, section.name});
    image.sections.push_back(section);
  }
  uint32_t sizeOfImage = r.U32(optional + kOptSizeOfImage);
  if (sizeOfImage < nextRva) {
    return Refuse(image, PeFault::kSizeOfImage, optional + kOptSizeOfImage,
                  "SizeOfImage " + PeHex(sizeOfImage) + ", expected at least " + PeHex(nextRva) +
                      ", where the sections end");
  }
  if (sizeOfImage % image.sectionAlignment) {
    return Refuse(image, PeFault::kSizeOfImage, optional + kOptSizeOfImage,
                  "SizeOfImage " + PeHex(sizeOfImage) + ", expected a multiple of the section alignment " +
                      PeHex(image.sectionAlignment));
  }
  // The loader calls the entry point of a DLL as soon as it is mapped.
  uint32_t entry = r.U32(optional + kOptAddressOfEntryPoint);
  const Section *code = entry ? r.SectionOf(entry) : nullptr;
  if (entry && (!code || !code->Executable())) {
    return Refuse(image, PeFault::kEntryPoint, optional + kOptAddressOfEntryPoint,
                  "entry point at RVA " + PeHex(entry) + ", expected 0 or inside an executable section");
  }
  return true;
}

// The TLS directory, which the loader reads before the entry point runs:
// it copies the template from its start to its end, writes the slot's
// index where AddressOfIndex points and calls each callback. Its fields
// are addresses, the image base added; one outside the image faults the
// loader itself.
bool ReadTls(const Reader &r, uint32_t rva, PeImage &image) {
  size_t at = image.directoriesOffset + 8 * kDirectoryTls, left;
  auto fail = [&](size_t field, const std::string &what) {
    return Refuse(image, PeFault::kTls, at + field, "TLS directory: " + what);
  };
  if (!r.Locate(rva, at, left) || left < kTlsDirectorySize || !r.SectionOf(rva)->Readable())
    return fail(0, std::to_string(kTlsDirectorySize) + " bytes at RVA " + PeHex(rva) +
                " outside the readable file data the loader maps");
  uint32_t start = r.U32(at), end = r.U32(at + 4), index = r.U32(at + 8), callbacks = r.U32(at + 12);
  // The section holding an address, or null outside the image.
  auto sectionAt = [&](uint32_t address) {
    return address < r.imageBase ? nullptr : r.SectionOf(address - r.imageBase);
  };
  if (end < start) return fail(4, "the template ends at " + PeHex(end) + ", before its start " + PeHex(start));
  if (end > start && (!sectionAt(start) || !r.Mapped(start - r.imageBase, end - start)))
    return fail(0, "the template of " + std::to_string(end - start) + " bytes at " + PeHex(start) +
                " lies outside the image");
  const Section *slot = sectionAt(index);
  if (!slot || !r.Mapped(index - r.imageBase, 4) || !slot->Writable())
    return fail(8, "the index at " + PeHex(index) +
                " lies outside the image's writable sections: the loader writes the index there");
  if (!callbacks) return true;
  size_t list, listLeft;
  if (!sectionAt(callbacks) || !r.Locate(callbacks - r.imageBase, list, listLeft))
    return fail(12, "the callbacks at " + PeHex(callbacks) + " lie outside the file data the loader maps");
  for (size_t k = 0;; ++k) {
    ++r.steps;
    if (listLeft / 4 <= k)
      return fail(12,
                  "the callbacks at " + PeHex(callbacks) + " run past their section's file data without a closing 0");
    uint32_t callback = r.U32(list + 4 * k);
    if (!callback) return true;
    const Section *code = sectionAt(callback);
    if (!code || !code->Executable())
      return fail(12, "callback " + std::to_string(k + 1) + " at " + PeHex(callback) +
                  " lies outside the image's executable sections");
  }
}

// The base relocations, which the loader applies wherever it maps the
// image other than at its base (always, where the image asks for a
// randomized base): blocks of 16-bit entries, each a 32-bit address to
// adjust or padding, every address inside the image.
bool ReadRelocations(const Reader &r, uint32_t rva, uint32_t size, PeImage &image) {
  size_t at = image.directoriesOffset + 8 * kDirectoryBaseRelocation, left;
  auto fail = [&](size_t into, const std::string &what) {
    return Refuse(image, PeFault::kRelocations, at + into, "base relocations: " + what);
  };
  if (!r.Locate(rva, at, left) || size > left)
    return fail(0, std::to_string(size) + " bytes at RVA " + PeHex(rva) + " outside the file data the loader maps");
  for (size_t done = 0; done < size;) {
    ++r.steps;
    uint32_t page = r.U32(at + done), blockSize = r.U32(at + done + 4);
    if (size - done < 8 || blockSize < 8 || blockSize % 2 || blockSize > size - done)
      return fail(done + 4, "a block of " + std::to_string(blockSize) + " bytes at " + PeHex(done) +
                  ", expected an even size from 8 to the " + std::to_string(size - done) + " bytes left");
    for (size_t k = 8; k < blockSize; k += 2) {
      ++r.steps;
      uint16_t entry = r.U16(at + done + k);
      uint16_t type = uint16_t(entry >> 12);
      if (type == kRelocationAbsolute) continue;
      uint64_t target = uint64_t(page) + (entry & 0xFFF);
      if (type != kRelocationHighLow)
        return fail(done + k, "an entry of type " + std::to_string(type) + " in the block at " + PeHex(done) +
                    ", expected 0 or 3 (a 32-bit address)");
      if (target > 0xFFFFFFFFu || !r.Mapped(uint32_t(target), 4))
        return fail(done + k, "an address at RVA " + PeHex(target) + " outside the image");
    }
    done += blockSize;
  }
  return true;
}

}  // namespace

std::string PeHex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string ResourceKey::ToString() const { return isId ? std::to_string(id) : name; }

ResourceKey IdKey(uint16_t id) {
  ResourceKey key;
  key.id = id;
  return key;
}

ResourceKey NameKey(const char *name) {
  ResourceKey key;
  key.isId = false;
  key.name = name;
  return key;
}

PeImage ParsePeImage(const uint8_t *bytes, size_t size) {
  PeImage image;
  Reader r{bytes, size, {}};
  if (!ReadHeaders(r, image, r.sections)) {
    image.steps = r.steps;
    return image;
  }
  r.imageBase = image.imageBase;
  auto directory = [&](uint32_t index) -> uint32_t {
    return index < image.directoryCount ? r.U32(image.directoriesOffset + 8 * size_t(index)) : 0;
  };
  bool read = true;
  auto directorySize = [&](uint32_t index) -> uint32_t {
    return index < image.directoryCount ? r.U32(image.directoriesOffset + 8 * size_t(index) + 4) : 0;
  };
  if (uint32_t rva = directory(kDirectoryExport))
    read = ReadExports(r, rva, directorySize(kDirectoryExport), directory(kPeDirectoryResource), image);
  if (uint32_t rva = directory(kDirectoryImport)) read = read && ReadImports(r, rva, image);
  if (uint32_t rva = directory(kDirectoryBaseRelocation))
    read = read && ReadRelocations(r, rva, directorySize(kDirectoryBaseRelocation), image);
  if (uint32_t rva = directory(kDirectoryTls)) read = read && ReadTls(r, rva, image);
  if (uint32_t rva = directory(kPeDirectoryResource)) read = read && ReadResources(r, rva, image);
  image.valid = read;
  image.steps = r.steps;
  return image;
}

std::string PeNotWin32Reason(const PeImage &image) {
  if (image.isPe32Plus) return "a 64-bit (PE32+) image; a 32-bit one (PE32) is expected";
  // An image refused before its COFF header was read has no machine yet.
  if (image.machine != kPeMachineI386 && (image.valid || image.machine != 0))
    return "machine " + PeHex(image.machine) + ", expected i386 (0x14C)";
  return "";
}
