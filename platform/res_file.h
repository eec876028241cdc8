// Reading a compiled resource file (.res), the output of the resource
// compiler for a script, so that the native build serves a module's
// resources from the very script the DLL is built from.
#ifndef PLATFORM_RES_FILE_H
#define PLATFORM_RES_FILE_H

#include "platform/pe_image.h"

// True when `bytes` start like a .res file (the empty leading entry).
bool LooksLikeResFile(const uint8_t *bytes, size_t size);

// Why the reader refused a .res file: the rule an entry breaks.
enum class ResFault : uint8_t {
  kNone,
  kEntryHeader,  // fewer than 8 bytes left, or a header size below 8 or past the file
  kEntryData,    // data running past the file
  kEntryKey,     // a type or name running past its header, or longer than kPeMaxNameLength
  kEntryFields,  // a header with no room for the fixed fields after the names
  kTooMany,      // more than kPeMaxResources
};

// The fault, the file offset of the field that breaks it, and the words
// ("the entry at 0x20: ...").
struct ResFileFault {
  ResFault fault = ResFault::kNone;
  uint64_t at = 0;
  std::string text;
};

// The resources of a .res file, in file order; dataOffset is the offset of
// each one's data in `bytes`, codePage 0. False with `fault` set when the
// file is damaged or holds more than kPeMaxResources. `steps`, when given,
// gets the reader's own count of its work.
bool ParseResFile(const uint8_t *bytes, size_t size, std::vector<PeResource> &resources, ResFileFault &fault,
                  uint64_t *steps = nullptr);

#endif  // PLATFORM_RES_FILE_H
