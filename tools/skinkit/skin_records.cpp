#include "tools/skinkit/skin_records.h"

namespace {
uint32_t Le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

bool ReadRectRecord(const uint8_t *data, size_t size, RECT &rect) {
  if (!data || size < 16) return false;
  rect.left = LONG(int32_t(Le32(data)));
  rect.top = LONG(int32_t(Le32(data + 4)));
  rect.right = LONG(int32_t(Le32(data + 8)));
  rect.bottom = LONG(int32_t(Le32(data + 12)));
  return true;
}

bool ReadU32Record(const uint8_t *data, size_t size, uint32_t &value) {
  if (!data || size < 4) return false;
  value = Le32(data);
  return true;
}

std::string ReadCreditText(const uint8_t *data, size_t size, bool &terminated) {
  std::string text;
  terminated = false;
  for (size_t i = 0; data && i + 1 < size; i += 2) {
    uint32_t unit = uint32_t(data[i] | data[i + 1] << 8);
    if (unit == 0) {
      terminated = true;
      break;
    }
    // Surrogates are shown as U+FFFD: a credit line has no use for them.
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    if (unit < 0x80) {
      text.push_back(char(unit));
    } else if (unit < 0x800) {
      text.push_back(char(0xC0 | unit >> 6));
      text.push_back(char(0x80 | (unit & 0x3F)));
    } else {
      text.push_back(char(0xE0 | unit >> 12));
      text.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
      text.push_back(char(0x80 | (unit & 0x3F)));
    }
  }
  return text;
}

std::string RectText(const RECT &r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
         ", " + std::to_string(r.bottom);
}
