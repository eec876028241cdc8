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
// The zero-terminated UTF-16LE text of SKN_INFO as UTF-8; `terminated` is
// false when no zero unit lies within the data.
std::string ReadCreditText(const uint8_t *data, size_t size, bool &terminated);

std::string RectText(const RECT &r);  // "12, 49, 190, 170"

#endif  // TOOLS_SKINKIT_SKIN_RECORDS_H
