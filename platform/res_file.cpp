/*
 * Walks a .res file's entries in one forward pass and turns them into PeResource records that hold
 * offsets into the caller's bytes, not copies of the data. ParseResFile resets the fault and runs
 * ParseEntries, which checks an entry's sizes against the bytes left, reads its type and name
 * through ReadKey and reports a broken rule through Refuse. LooksLikeResFile is a separate quick
 * test that the parser does not call.
 */
#include "platform/res_file.h"

#include <utility>

namespace {

constexpr size_t kEntryFixedTail = 16;  // DataVersion, flags, language, Version, Characteristics

uint32_t Little32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Little16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// A type or name field: FFFF and a 16-bit id, or a zero-terminated UTF-16
// string of at most kPeMaxNameLength characters. Advances `at`; false when
// the field runs past `end` or the name is longer.
bool ReadKey(const uint8_t *bytes, size_t &at, size_t end, ResourceKey &key, uint64_t &steps) {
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
    ++steps;
    // The length is tested before the next unit is read, so a name of exactly kPeMaxNameLength
    // characters still gets to its terminator; one more is refused.
    if (at + 2 > end || key.name.size() > kPeMaxNameLength) return false;
    uint16_t unit = Little16(bytes + at);
    at += 2;
    if (unit == 0) return true;
    // Units outside ASCII become '?', so two different names can come out equal.
    key.name.push_back(unit < 0x80 ? char(unit) : '?');
  }
}

size_t RoundUp4(size_t n) { return (n + 3) & ~size_t(3); }

bool Refuse(ResFileFault &fault, ResFault code, size_t at, std::string text) {
  fault.fault = code;
  fault.at = at;
  fault.text = std::move(text);
  return false;
}

bool ParseEntries(const uint8_t *bytes, size_t size, std::vector<PeResource> &resources, ResFileFault &fault,
                  uint64_t &steps) {
  size_t at = 0;
  while (at < size) {
    ++steps;
    std::string entry = "the entry at " + PeHex(at);
    if (size - at < 8)
      return Refuse(fault, ResFault::kEntryHeader, at,
                    entry + ": got " + std::to_string(size - at) + " bytes, expected a header of at least 8");
    uint32_t dataSize = Little32(bytes + at);
    uint32_t headerSize = Little32(bytes + at + 4);
    // The minimum of 8 also makes the loop end, since `at` then moves on at least 8 bytes per
    // entry. Comparing with `size - at` avoids a sum that could wrap.
    if (headerSize < 8 || headerSize > size - at)
      return Refuse(fault, ResFault::kEntryHeader, at + 4,
                    entry + ": header of " + PeHex(headerSize) + " bytes, expected from 0x8 to the " +
                        PeHex(size - at) + " left in the file");
    size_t headerEnd = at + headerSize;
    if (dataSize > size - headerEnd)
      return Refuse(fault, ResFault::kEntryData, at,
                    entry + ": data of " + PeHex(dataSize) + " bytes, only " + PeHex(size - headerEnd) +
                        " left in the file");
    PeResource resource;
    // `key` is where the type, then the name, starts: where a fault lies.
    size_t key = at + 8, field = key;
    bool keys = ReadKey(bytes, field, headerEnd, resource.type, steps);
    if (keys) {
      // Moved only once the type has been read, so a fault in the name points at the name. `field`
      // cannot serve, as ReadKey may advance it before failing.
      key = field;
      keys = ReadKey(bytes, field, headerEnd, resource.name, steps);
    }
    if (!keys)
      return Refuse(fault, ResFault::kEntryKey, key,
                    entry + ": its type or name runs past its header of " + PeHex(headerSize) +
                        " bytes or is longer than " + std::to_string(kPeMaxNameLength) + " characters");
    // Padding counts from the entry's start. Two ids end at 8 + 4 + 4 = 16 and need none; an id
    // and the name "AB" end at 18 and go to 20.
    field = at + RoundUp4(field - at);
    if (field + kEntryFixedTail > headerEnd)
      return Refuse(fault, ResFault::kEntryFields, field,
                    entry + ": header of " + PeHex(headerSize) + " bytes, expected " +
                        PeHex(field + kEntryFixedTail - at) + " for its names and fixed fields");
    // Offset 6 skips the 4-byte DataVersion and the 2-byte flags.
    resource.language = Little16(bytes + field + 6);
    resource.size = dataSize;
    resource.dataOffset = headerEnd;
    // The leading empty entry (type 0) marks the file format and holds nothing.
    if (!(resource.type.isId && resource.type.id == 0)) {
      // The same bound as a PE image's directory.
      if (resources.size() >= kPeMaxResources)
        return Refuse(fault, ResFault::kTooMany, at,
                      entry + ": more than " + std::to_string(kPeMaxResources) + " resources");
      resources.push_back(resource);
    }
    // The last entry may lack its padding: 5 bytes of data move `at` by 8, past the end, and the
    // loop stops without a fault.
    at = headerEnd + RoundUp4(dataSize);
  }
  return true;
}

}  // namespace

// Matches a data size of 0 and a header size of 0x20, hence the 32-byte minimum; the other 24
// bytes are not looked at.
bool LooksLikeResFile(const uint8_t *bytes, size_t size) {
  static const uint8_t kEmptyEntry[8] = {0, 0, 0, 0, 0x20, 0, 0, 0};
  if (size < 32) return false;
  for (int i = 0; i < 8; ++i)
    if (bytes[i] != kEmptyEntry[i]) return false;
  return true;
}

// Appends to `resources` without clearing it, so entries read before a fault stay there and
// earlier contents count towards kPeMaxResources. `steps` is set on failure too.
bool ParseResFile(const uint8_t *bytes, size_t size, std::vector<PeResource> &resources, ResFileFault &fault,
                  uint64_t *steps) {
  uint64_t counted = 0;
  fault = ResFileFault();
  bool read = ParseEntries(bytes, size, resources, fault, counted);
  if (steps) *steps = counted;
  return read;
}
