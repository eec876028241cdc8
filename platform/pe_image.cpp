#include "platform/pe_image.h"

namespace {

constexpr uint32_t kDirectoryExport = 0;
constexpr uint32_t kDirectoryImport = 1;
constexpr uint16_t kOptionalMagicPe32 = 0x10B;
constexpr uint16_t kOptionalMagicPe32Plus = 0x20B;
constexpr uint16_t kCharacteristicDll = 0x2000;
constexpr size_t kMaxImports = 4096;
constexpr size_t kMaxExports = 65536;

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

struct Reader {
  const uint8_t *bytes;
  size_t size;
  std::vector<Section> sections;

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
  // File offset of an RVA, or SIZE_MAX when no section's file data holds it.
  size_t Offset(uint32_t rva) const {
    for (const Section &s : sections) {
      uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
      if (rva >= s.virtualAddress && rva - s.virtualAddress < span) {
        uint32_t into = rva - s.virtualAddress;
        if (into >= s.rawSize) return SIZE_MAX;
        return size_t(s.rawOffset) + into;
      }
    }
    return SIZE_MAX;
  }
  std::string CString(uint32_t rva) const {
    std::string text;
    size_t at = Offset(rva);
    while (at != SIZE_MAX && Has(at, 1) && bytes[at] != 0 && text.size() < 1024)
      text.push_back(char(bytes[at++]));
    return text;
  }
};

void ReadExports(const Reader &r, uint32_t rva, PeImage &image) {
  size_t dir = r.Offset(rva);
  if (dir == SIZE_MAX || !r.Has(dir, 40)) return;
  image.exportDllName = r.CString(r.U32(dir + 12));
  uint32_t base = r.U32(dir + 16);
  uint32_t functionCount = r.U32(dir + 20);
  uint32_t nameCount = r.U32(dir + 24);
  size_t functions = r.Offset(r.U32(dir + 28));
  size_t names = r.Offset(r.U32(dir + 32));
  size_t nameOrdinals = r.Offset(r.U32(dir + 36));
  if (functionCount > kMaxExports || nameCount > kMaxExports) return;
  for (uint32_t i = 0; i < functionCount; ++i) {
    if (functions == SIZE_MAX || r.U32(functions + 4 * size_t(i)) == 0) continue;
    PeExport e;
    e.ordinal = base + i;
    for (uint32_t k = 0; k < nameCount && names != SIZE_MAX && nameOrdinals != SIZE_MAX; ++k)
      if (r.U16(nameOrdinals + 2 * size_t(k)) == i) e.name = r.CString(r.U32(names + 4 * size_t(k)));
    image.exports.push_back(e);
  }
}

void ReadImports(const Reader &r, uint32_t rva, PeImage &image) {
  size_t at = r.Offset(rva);
  if (at == SIZE_MAX) return;
  for (size_t i = 0; i < kMaxImports && r.Has(at, 20); ++i, at += 20) {
    uint32_t nameRva = r.U32(at + 12);
    if (nameRva == 0 && r.U32(at) == 0 && r.U32(at + 16) == 0) break;
    image.importedDlls.push_back(r.CString(nameRva));
  }
}

// An entry's name: an id, or a counted UTF-16 string inside the section.
ResourceKey EntryKey(const Reader &r, size_t sectionStart, uint32_t nameField) {
  ResourceKey key;
  if (!(nameField & kPeResourceHighBit)) {
    key.id = uint16_t(nameField);
    return key;
  }
  key.isId = false;
  size_t at = sectionStart + (nameField & ~kPeResourceHighBit);
  uint16_t length = r.U16(at);
  for (uint16_t i = 0; i < length && r.Has(at + 2 + 2 * size_t(i), 2); ++i) {
    uint16_t unit = r.U16(at + 2 + 2 * size_t(i));
    key.name.push_back(unit < 0x80 ? char(unit) : '?');
  }
  return key;
}

void ReadResourceLevel(const Reader &r, size_t sectionStart, size_t dir, int level,
                       PeResource &path, PeImage &image) {
  if (!r.Has(dir, 16)) return;
  size_t count = size_t(r.U16(dir + 12)) + r.U16(dir + 14);
  for (size_t i = 0; i < count; ++i) {
    size_t entry = dir + 16 + 8 * i;
    if (!r.Has(entry, 8)) return;
    uint32_t nameField = r.U32(entry);
    uint32_t target = r.U32(entry + 4);
    if (level == 0) path.type = EntryKey(r, sectionStart, nameField);
    if (level == 1) path.name = EntryKey(r, sectionStart, nameField);
    if (level == 2) path.language = uint16_t(nameField);
    bool isDirectory = (target & kPeResourceHighBit) != 0;
    size_t next = sectionStart + (target & ~kPeResourceHighBit);
    // Types, names and languages are three levels; anything else is damage,
    // and refusing it also stops a directory that points back at itself.
    if (level < 2 && isDirectory) {
      ReadResourceLevel(r, sectionStart, next, level + 1, path, image);
    } else if (level == 2 && !isDirectory && r.Has(next, 16)) {
      PeResource resource = path;
      resource.entryOffset = next;
      resource.size = r.U32(next + 4);
      resource.codePage = r.U32(next + 8);
      resource.dataOffset = r.Offset(r.U32(next));
      if (resource.dataOffset != SIZE_MAX && r.Has(resource.dataOffset, resource.size))
        image.resources.push_back(resource);
    }
  }
}

}  // namespace

std::string ResourceKey::ToString() const { return isId ? std::to_string(id) : name; }

PeImage ParsePeImage(const uint8_t *bytes, size_t size) {
  PeImage image;
  Reader r{bytes, size, {}};
  if (!r.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') {
    image.error = "no MZ header";
    return image;
  }
  size_t pe = r.U32(0x3C);
  if (!r.Has(pe, 24) || r.U32(pe) != 0x00004550u) {
    image.error = "no PE signature";
    return image;
  }
  size_t coff = pe + 4;
  image.machine = r.U16(coff);
  uint16_t sectionCount = r.U16(coff + 2);
  uint16_t optionalSize = r.U16(coff + 16);
  image.isDll = (r.U16(coff + 18) & kCharacteristicDll) != 0;
  size_t optional = coff + 20;
  uint16_t magic = r.U16(optional);
  size_t directoriesAt;
  if (magic == kOptionalMagicPe32) {
    directoriesAt = 96;
  } else if (magic == kOptionalMagicPe32Plus) {
    directoriesAt = 112;
  } else {
    image.error = "unknown optional header";
    return image;
  }
  uint32_t directoryCount = r.U32(optional + directoriesAt - 4);
  size_t sectionTable = optional + optionalSize;
  if (!r.Has(sectionTable, size_t(sectionCount) * 40)) {
    image.error = "section table outside the file";
    return image;
  }
  image.coffHeaderOffset = coff;
  image.optionalHeaderOffset = optional;
  image.sectionTableOffset = sectionTable;
  image.isPe32Plus = magic == kOptionalMagicPe32Plus;
  image.checksum = r.U32(optional + kPeOptionalChecksumOffset);
  for (uint16_t i = 0; i < sectionCount; ++i) {
    size_t s = sectionTable + 40 * size_t(i);
    r.sections.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
    PeSection section;
    for (size_t k = 0; k < 8 && bytes[s + k]; ++k) section.name.push_back(char(bytes[s + k]));
    section.virtualAddress = r.U32(s + 12);
    section.virtualSize = r.U32(s + 8);
    section.rawOffset = r.U32(s + 20);
    section.rawSize = r.U32(s + 16);
    section.characteristics = r.U32(s + 36);
    image.sections.push_back(section);
  }
  auto directory = [&](uint32_t index) -> uint32_t {
    if (index >= directoryCount || optional + directoriesAt + 8 * index + 8 > sectionTable) return 0;
    return r.U32(optional + directoriesAt + 8 * index);
  };
  image.valid = true;
  if (uint32_t rva = directory(kDirectoryExport)) ReadExports(r, rva, image);
  if (uint32_t rva = directory(kDirectoryImport)) ReadImports(r, rva, image);
  if (uint32_t rva = directory(kPeDirectoryResource)) {
    size_t start = r.Offset(rva);
    PeResource path;
    if (start != SIZE_MAX) ReadResourceLevel(r, start, start, 0, path, image);
  }
  return image;
}
