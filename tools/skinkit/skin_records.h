// The fixed-size records of a skin, read from resource bytes as the host
// reads them.
#ifndef TOOLS_SKINKIT_SKIN_RECORDS_H
#define TOOLS_SKINKIT_SKIN_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// 16 bytes: left, top, right, bottom, signed little-endian. False when
// there are fewer bytes.
bool ReadRectRecord(const uint8_t *data, size_t size, RECT &rect);
// 4 bytes little-endian; false when there are fewer.
bool ReadU32Record(const uint8_t *data, size_t size, uint32_t &value);
// The zero-terminated UTF-16LE text of SKN_INFO as UTF-8, surrogate pairs
// joined; `terminated` is false when no zero unit lies within the data. An
// unpaired surrogate is shown as U+FFFD.
std::string ReadCreditText(const uint8_t *data, size_t size, bool &terminated);
// The same for a round trip: false with `problem` set when the text has no
// terminator or an unpaired surrogate, for which U+FFFD would stand.
bool ReadCreditTextExactly(const uint8_t *data, size_t size, std::string &text, std::string &problem);

// One character, U+0000 to U+10FFFF, in UTF-8.
void AppendUtf8(std::string &text, uint32_t code);

std::string RectText(const RECT &r);  // "12, 49, 190, 170"

#endif  // TOOLS_SKINKIT_SKIN_RECORDS_H
