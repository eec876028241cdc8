#include "platform/pe_write.h"

#include <algorithm>

namespace {

constexpr uint32_t kDirectorySecurity = 4;
constexpr uint32_t kScnInitializedData = 0x00000040;
constexpr size_t kResourceDataAlignment = 8;
constexpr size_t kResourceTableAlignment = 4;

// Header fields, as offsets into the optional header (PE32 and PE32+).
constexpr size_t kOptSizeOfInitializedData = 8;
constexpr size_t kOptSizeOfImage = 56;
// Into the COFF header.
constexpr size_t kCoffPointerToSymbolTable = 8;
constexpr size_t kCoffNumberOfSymbols = 12;

// Fields are read and written only through these: a read outside the
// bytes gives 0 and a write there fails, so no offset can reach past what
// was sized whatever the headers said.
uint32_t Get32(const std::vector<uint8_t> &b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
bool Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  if (at > b.size() || b.size() - at < 4) return false;
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  return true;
}
void Put16(std::vector<uint8_t> &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}
void PadTo(std::vector<uint8_t> &b, size_t alignment) {
  while (b.size() % alignment) b.push_back(0);
}
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// Named entries first, in ascending order of their names, then ids in
// ascending order: the order the loader's lookup relies on.
bool KeyBefore(const ResourceKey &a, const ResourceKey &b) {
  if (a.isId != b.isId) return !a.isId;
  return a.isId ? a.id < b.id : a.name < b.name;
}

// The resource section's bytes for a section at `sectionRva`: the three
// directory levels, the type and name strings, the data entries, the data.
std::vector<uint8_t> BuildResourceSection(std::vector<const PeResourceData *> sorted, uint32_t sectionRva) {
  struct Group {
    size_t first, count;
  };
  // Resources are sorted by type, name, language; group them per level.
  std::vector<Group> types, names;
  for (size_t i = 0; i < sorted.size(); ++i) {
    bool newType = i == 0 || !(sorted[i]->type == sorted[i - 1]->type);
    bool newName = newType || !(sorted[i]->name == sorted[i - 1]->name);
    if (newType) types.push_back({names.size(), 0});
    if (newName) {
      names.push_back({i, 0});
      ++types.back().count;
    }
    ++names.back().count;
  }
  auto tableSize = [](size_t entries) { return 16 + 8 * entries; };
  // Offsets of each part, in the order they are laid out.
  size_t at = tableSize(types.size());
  std::vector<size_t> typeTable(types.size()), nameTable(names.size());
  for (size_t t = 0; t < types.size(); ++t) typeTable[t] = at, at += tableSize(types[t].count);
  for (size_t n = 0; n < names.size(); ++n) nameTable[n] = at, at += tableSize(names[n].count);
  std::vector<size_t> typeString(types.size(), 0), nameString(names.size(), 0);
  for (size_t t = 0; t < types.size(); ++t) {
    const ResourceKey &key = sorted[names[types[t].first].first]->type;
    if (!key.isId) typeString[t] = at, at += 2 + 2 * key.name.size();
  }
  for (size_t n = 0; n < names.size(); ++n) {
    const ResourceKey &key = sorted[names[n].first]->name;
    if (!key.isId) nameString[n] = at, at += 2 + 2 * key.name.size();
  }
  at = size_t(AlignUp(at, kResourceTableAlignment));
  size_t dataEntries = at;
  at += 16 * sorted.size();

  std::vector<uint8_t> out;
  auto table = [&](size_t named, size_t ids) {
    Put32(out, 0);  // Characteristics
    Put32(out, 0);  // TimeDateStamp: none, so that builds are reproducible
    Put32(out, 0);  // MajorVersion, MinorVersion
    Put16(out, uint16_t(named));
    Put16(out, uint16_t(ids));
  };
  auto nameField = [](const ResourceKey &key, size_t stringOffset) {
    return key.isId ? uint32_t(key.id) : kPeResourceHighBit | uint32_t(stringOffset);
  };
  auto counts = [](auto keyOf, size_t first, size_t count, size_t &named, size_t &ids) {
    named = ids = 0;
    for (size_t i = 0; i < count; ++i) (keyOf(first + i).isId ? ids : named)++;
  };
  size_t named, ids;
  counts([&](size_t t) -> const ResourceKey & { return sorted[names[types[t].first].first]->type; }, 0,
         types.size(), named, ids);
  table(named, ids);
  for (size_t t = 0; t < types.size(); ++t) {
    Put32(out, nameField(sorted[names[types[t].first].first]->type, typeString[t]));
    Put32(out, kPeResourceHighBit | uint32_t(typeTable[t]));
  }
  for (size_t t = 0; t < types.size(); ++t) {
    counts([&](size_t n) -> const ResourceKey & { return sorted[names[n].first]->name; }, types[t].first,
           types[t].count, named, ids);
    table(named, ids);
    for (size_t n = types[t].first; n < types[t].first + types[t].count; ++n) {
      Put32(out, nameField(sorted[names[n].first]->name, nameString[n]));
      Put32(out, kPeResourceHighBit | uint32_t(nameTable[n]));
    }
  }
  for (size_t n = 0; n < names.size(); ++n) {
    table(0, names[n].count);
    for (size_t i = names[n].first; i < names[n].first + names[n].count; ++i) {
      Put32(out, sorted[i]->language);
      Put32(out, uint32_t(dataEntries + 16 * i));
    }
  }
  auto putString = [&](const ResourceKey &key) {
    Put16(out, uint16_t(key.name.size()));
    for (char c : key.name) Put16(out, uint8_t(c));
  };
  for (size_t t = 0; t < types.size(); ++t)
    if (typeString[t]) putString(sorted[names[types[t].first].first]->type);
  for (size_t n = 0; n < names.size(); ++n)
    if (nameString[n]) putString(sorted[names[n].first]->name);
  PadTo(out, kResourceTableAlignment);
  // Data entries, then the data each points at.
  size_t dataAt = size_t(AlignUp(dataEntries + 16 * sorted.size(), kResourceDataAlignment));
  for (const PeResourceData *r : sorted) {
    Put32(out, sectionRva + uint32_t(dataAt));
    Put32(out, uint32_t(r->data.size()));
    Put32(out, r->codePage);
    Put32(out, 0);
    dataAt = size_t(AlignUp(dataAt + r->data.size(), kResourceDataAlignment));
  }
  for (const PeResourceData *r : sorted) {
    PadTo(out, kResourceDataAlignment);
    out.insert(out.end(), r->data.begin(), r->data.end());
  }
  return out;
}

// A table counts its named entries and its id entries in 16 bits each: the
// types, the names of each type and the languages of each name must fit,
// or the directory would silently lose them. `sorted` as for
// BuildResourceSection.
bool TableCountsFit(const std::vector<const PeResourceData *> &sorted, std::string &error) {
  const uint32_t kMaxPerKind = 0xFFFF;
  uint32_t types[2] = {0, 0}, names[2] = {0, 0}, languages = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const PeResourceData &r = *sorted[i];
    bool newType = i == 0 || !(r.type == sorted[i - 1]->type);
    bool newName = newType || !(r.name == sorted[i - 1]->name);
    if (newType) names[0] = names[1] = 0, ++types[r.type.isId];
    if (newName) languages = 0, ++names[r.name.isId];
    ++languages;
    const char *by = r.name.isId ? " by id" : " by name";
    std::string where;
    if (types[r.type.isId] > kMaxPerKind) where = std::string("types named") + (r.type.isId ? " by id" : " by name");
    else if (names[r.name.isId] > kMaxPerKind) where = "resources of type " + r.type.ToString() + " named" + by;
    else if (languages > kMaxPerKind) where = "languages of " + r.type.ToString() + " " + r.name.ToString();
    if (!where.empty()) {
      error = "more than " + std::to_string(kMaxPerKind) + " " + where +
              ": a table of the resource directory holds at most that many of each kind";
      return false;
    }
  }
  return true;
}

}  // namespace

uint32_t PeExpectedChecksum(const std::vector<uint8_t> &bytes) {
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  if (!image.valid) return 0;
  return PeComputeChecksum(bytes.data(), bytes.size(), image.optionalHeaderOffset + kPeOptionalChecksumOffset);
}

bool PeStoreChecksum(std::vector<uint8_t> &bytes) {
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  size_t field = image.optionalHeaderOffset + kPeOptionalChecksumOffset;
  return image.valid && Set32(bytes, field, PeComputeChecksum(bytes.data(), bytes.size(), field));
}

bool PeSetResourceCodePage(std::vector<uint8_t> &bytes, uint32_t codePage, std::string &error, PeFault *fault) {
  PeFault ignored;
  PeFault &broken = fault ? *fault : ignored;
  broken = PeFault::kNone;
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  if (!image.valid) {
    broken = image.fault;
    error = image.error;
    return false;
  }
  std::vector<uint8_t> changed = bytes;
  for (const PeResource &r : image.resources)
    if (!Set32(changed, r.entryOffset + kPeDataEntryCodePageOffset, codePage)) {
      broken = PeFault::kResourceDirectory;
      error = "a resource data entry outside the file";
      return false;
    }
  // A data entry may lie over a table or another entry; then the write
  // changes more than code pages, and the bytes are left as they were.
  PeImage after = ParsePeImage(changed.data(), changed.size());
  bool same = after.valid && after.resources.size() == image.resources.size();
  for (size_t i = 0; same && i < after.resources.size(); ++i) {
    const PeResource &a = after.resources[i], &b = image.resources[i];
    same = a.type == b.type && a.name == b.name && a.language == b.language && a.size == b.size &&
           a.dataOffset == b.dataOffset && a.codePage == codePage;
  }
  if (!same) {
    broken = PeFault::kResourceDirectory;
    error = "damaged resource directory: data entries overlap its tables";
    return false;
  }
  if (!PeStoreChecksum(changed)) {
    error = "the checksum cannot be stored";
    return false;
  }
  bytes.swap(changed);
  return true;
}

bool PeReplaceResources(const std::vector<uint8_t> &templateBytes,
                        const std::vector<PeResourceData> &resources, std::vector<uint8_t> &out,
                        std::string &error) {
  PeImage image = ParsePeImage(templateBytes.data(), templateBytes.size());
  std::string notWin32 = PeNotWin32Reason(image);
  if (!notWin32.empty()) {
    error = notWin32;
    return false;
  }
  if (!image.valid) {
    error = PeResourceFault(image.fault) ? image.error : "not a PE image (" + image.error + ")";
    return false;
  }
  const std::vector<uint8_t> &in = templateBytes;
  // Every field below lies in the optional header, which ParsePeImage
  // found inside the file and wholly before the first section's data.
  size_t directories = image.directoriesOffset;
  uint32_t directoryCount = image.directoryCount;
  if (directoryCount <= kPeDirectoryResource) {
    error = "no resource directory";
    return false;
  }
  if (directoryCount > kDirectorySecurity && Get32(in, directories + 8 * kDirectorySecurity + 4) != 0) {
    error = "signed; a new resource section would break the signature";
    return false;
  }
  uint32_t resourceRva = Get32(in, directories + 8 * kPeDirectoryResource);
  size_t k = 0;
  while (k < image.sections.size() && image.sections[k].virtualAddress != resourceRva) ++k;
  if (resourceRva == 0 || k == image.sections.size()) {
    error = "no section of its own for the resources";
    return false;
  }
  const PeSection &rsrc = image.sections[k];
  for (size_t i = 0; i < image.sections.size(); ++i) {
    const PeSection &s = image.sections[i];
    if (i > k && s.name != ".reloc") {
      error = "section " + s.name + " follows the resources; only relocations may";
      return false;
    }
    bool before = i < k && s.virtualAddress < rsrc.virtualAddress &&
                  (s.rawSize == 0 || uint64_t(s.rawOffset) + s.rawSize <= rsrc.rawOffset);
    bool after = i > k && s.virtualAddress > rsrc.virtualAddress &&
                 (s.rawSize == 0 || s.rawOffset >= uint64_t(rsrc.rawOffset) + rsrc.rawSize);
    if (i != k && !before && !after) {
      error = "sections out of order";
      return false;
    }
  }
  // The resource section is written where its data was, so it must have
  // had some: a raw offset of 0 would put it over the headers.
  if (rsrc.rawOffset < image.sizeOfHeaders) {
    error = "the resource section has no data of its own after the headers";
    return false;
  }
  if (resources.size() > kPeMaxResources) {
    error = std::to_string(resources.size()) + " resources, at most " + std::to_string(kPeMaxResources) +
            " expected";
    return false;
  }
  uint32_t sectionAlignment = image.sectionAlignment;
  uint32_t fileAlignment = image.fileAlignment;

  std::vector<const PeResourceData *> sorted;
  for (const PeResourceData &r : resources) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), [](const PeResourceData *a, const PeResourceData *b) {
    if (!(a->type == b->type)) return KeyBefore(a->type, b->type);
    if (!(a->name == b->name)) return KeyBefore(a->name, b->name);
    return a->language < b->language;
  });
  uint64_t dataBytes = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    dataBytes += sorted[i]->data.size() + kResourceDataAlignment;
    if (i && sorted[i]->type == sorted[i - 1]->type && sorted[i]->name == sorted[i - 1]->name &&
        sorted[i]->language == sorted[i - 1]->language) {
      error = "resource " + sorted[i]->type.ToString() + " " + sorted[i]->name.ToString() + " given twice";
      return false;
    }
  }
  if (!TableCountsFit(sorted, error)) return false;
  // Checked before the section is built, so that its offsets fit their
  // 32-bit fields.
  if (dataBytes > 0x7FFFFFFF) {
    error = "the resources do not fit in a 32-bit image";
    return false;
  }
  std::vector<uint8_t> section = BuildResourceSection(sorted, rsrc.virtualAddress);
  uint64_t rawSize = AlignUp(section.size(), fileAlignment);
  uint64_t virtualEnd = AlignUp(uint64_t(rsrc.virtualAddress) + section.size(), sectionAlignment);
  if (section.size() > 0x7FFFFFFF || virtualEnd > 0xFFFFFFFFu ||
      uint64_t(rsrc.rawOffset) + rawSize > 0x7FFFFFFF) {
    error = "the resources do not fit in a 32-bit image";
    return false;
  }

  // Everything before the resource section, unchanged: the headers lie
  // inside it (ParsePeImage put every section's data after them).
  out.assign(in.begin(), in.begin() + long(rsrc.rawOffset));
  out.insert(out.end(), section.begin(), section.end());
  out.resize(size_t(rsrc.rawOffset + rawSize), 0);
  std::vector<PeSection> sections = image.sections;
  sections[k].virtualSize = uint32_t(section.size());
  sections[k].rawSize = uint32_t(rawSize);
  uint64_t nextRva = virtualEnd;
  for (size_t i = k + 1; i < sections.size(); ++i) {
    PeSection &s = sections[i];
    s.virtualAddress = uint32_t(nextRva);
    if (s.rawSize) {
      if (out.size() > 0x7FFFFFFF - size_t(s.rawSize)) {
        error = "the image would not fit in 32 bits";
        return false;
      }
      s.rawOffset = uint32_t(out.size());
      out.insert(out.end(), in.begin() + long(image.sections[i].rawOffset),
                 in.begin() + long(image.sections[i].rawOffset + s.rawSize));
    }
    nextRva = AlignUp(nextRva + (s.virtualSize ? s.virtualSize : s.rawSize), sectionAlignment);
    if (nextRva > 0xFFFFFFFFu) {
      error = "the image would not fit in 32 bits";
      return false;
    }
  }

  bool written = true;
  for (size_t i = 0; i < sections.size(); ++i) {
    size_t entry = image.sectionTableOffset + 40 * i;
    written = written && Set32(out, entry + 8, sections[i].virtualSize);
    written = written && Set32(out, entry + 12, sections[i].virtualAddress);
    written = written && Set32(out, entry + 16, sections[i].rawSize);
    written = written && Set32(out, entry + 20, sections[i].rawOffset);
  }
  // Directories that point into a section that moved move with it.
  for (uint32_t d = 0; d < directoryCount; ++d) {
    if (d == kDirectorySecurity) continue;  // a file offset, and zero (tested above)
    size_t field = directories + 8 * size_t(d);
    uint32_t rva = Get32(out, field);
    for (size_t i = k + 1; i < sections.size(); ++i) {
      const PeSection &old = image.sections[i];
      if (rva >= old.virtualAddress && rva - old.virtualAddress < std::max(old.virtualSize, old.rawSize)) {
        written = written && Set32(out, field, rva - old.virtualAddress + sections[i].virtualAddress);
        break;
      }
    }
  }
  written = written && Set32(out, directories + 8 * kPeDirectoryResource + 4, uint32_t(section.size()));
  uint64_t initializedData = 0;
  for (const PeSection &s : sections)
    if (s.characteristics & kScnInitializedData) initializedData += s.rawSize;
  written = written && Set32(out, image.optionalHeaderOffset + kOptSizeOfInitializedData, uint32_t(initializedData));
  written = written && Set32(out, image.optionalHeaderOffset + kOptSizeOfImage, uint32_t(nextRva));
  // Whatever lay after the last section (a symbol table) is not carried over.
  written = written && Set32(out, image.coffHeaderOffset + kCoffPointerToSymbolTable, 0);
  written = written && Set32(out, image.coffHeaderOffset + kCoffNumberOfSymbols, 0);
  if (!written || !PeStoreChecksum(out)) {
    error = "the headers do not lie where the template said";
    out.clear();
    return false;
  }
  return true;
}
