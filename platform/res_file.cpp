#include "platform/res_file.h"

namespace {

constexpr size_t kEntryFixedTail = 16;  // DataVersion, flags, language, Version, Characteristics

uint32_t Little32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Little16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// A type or name field: FFFF and a 16-bit id, or a zero-terminated UTF-16
// string. Advances `at`; false when the field runs past `end`.
bool ReadKey(const uint8_t *bytes, size_t &at, size_t end, ResourceKey &key) {
  if (at + 2 > end) return false;
  if (Little16(bytes + at) == 0xFFFF) {
    if (at + 4 > end) return false;
    key.isId = true;
    key.id = Little16(bytes + at + 2);
    at += 4;
    return true;
  }
  key.isId = false;
  key.name.clear();
  for (;;) {
    if (at + 2 > end) return false;
    uint16_t unit = Little16(bytes + at);
    at += 2;
    if (unit == 0) return true;
    key.name.push_back(unit < 0x80 ? char(unit) : '?');
  }
}

size_t RoundUp4(size_t n) { return (n + 3) & ~size_t(3); }

}  // namespace

bool LooksLikeResFile(const uint8_t *bytes, size_t size) {
  static const uint8_t kEmptyEntry[8] = {0, 0, 0, 0, 0x20, 0, 0, 0};
  if (size < 32) return false;
  for (int i = 0; i < 8; ++i)
    if (bytes[i] != kEmptyEntry[i]) return false;
  return true;
}

bool ParseResFile(const uint8_t *bytes, size_t size, std::vector<PeResource> &resources) {
  size_t at = 0;
  while (at < size) {
    if (size - at < 8) return false;
    uint32_t dataSize = Little32(bytes + at);
    uint32_t headerSize = Little32(bytes + at + 4);
    if (headerSize < 8 || headerSize > size - at) return false;
    size_t headerEnd = at + headerSize;
    if (dataSize > size - headerEnd) return false;
    PeResource resource;
    size_t field = at + 8;
    if (!ReadKey(bytes, field, headerEnd, resource.type)) return false;
    if (!ReadKey(bytes, field, headerEnd, resource.name)) return false;
    field = at + RoundUp4(field - at);
    if (field + kEntryFixedTail > headerEnd) return false;
    resource.language = Little16(bytes + field + 6);
    resource.size = dataSize;
    resource.dataOffset = headerEnd;
    // The leading empty entry (type 0) marks the file format and holds nothing.
    if (!(resource.type.isId && resource.type.id == 0)) {
      // The same bound as a PE image's directory.
      if (resources.size() >= kPeMaxResources) return false;
      resources.push_back(resource);
    }
    at = headerEnd + RoundUp4(dataSize);
  }
  return true;
}
