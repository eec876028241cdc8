/*
 * Decodes the fixed records from raw bytes and turns the credit text from UTF-16LE into UTF-8. The
 * two credit readers share one conversion loop: one shows whatever was read, the other refuses
 * text that could not be written back unchanged. The number readers check pointer and size before
 * touching a byte, and leave the result as it was when they fail.
 */
#include "tools/skinkit/skin_records.h"

namespace {
// Built byte by byte, so the data needs no alignment and the host's byte order does not matter.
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

// The leading byte tells the length and each later byte carries six bits: U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string &text, uint32_t code) {
  if (code < 0x80) {
    text.push_back(char(code));
  } else if (code < 0x800) {
    text.push_back(char(0xC0 | code >> 6));
    text.push_back(char(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text.push_back(char(0xE0 | code >> 12));
    text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(char(0x80 | (code & 0x3F)));
  } else {
    text.push_back(char(0xF0 | code >> 18));
    text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(char(0x80 | (code & 0x3F)));
  }
}

namespace {
// The text up to the first zero unit, surrogate pairs joined; each
// unpaired surrogate becomes U+FFFD and is counted.
std::string CreditText(const uint8_t *data, size_t size, bool &terminated, size_t &unpaired) {
  std::string text;
  terminated = false;
  unpaired = 0;
  auto unitAt = [&](size_t i) { return uint32_t(data[i] | data[i + 1] << 8); };
  // Null data gives an empty, unterminated text; an odd last byte is never read as a unit.
  for (size_t i = 0; data && i + 1 < size; i += 2) {
    uint32_t unit = unitAt(i);
    if (unit == 0) {
      terminated = true;
      break;
    }
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < size && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
      // Steps over the low half, which would otherwise be counted as unpaired on the next turn.
      i += 2;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      unit = 0xFFFD;
      ++unpaired;
    }
    AppendUtf8(text, unit);
  }
  return text;
}
}  // namespace

std::string ReadCreditText(const uint8_t *data, size_t size, bool &terminated) {
  size_t unpaired;
  return CreditText(data, size, terminated, unpaired);
}

bool ReadCreditTextExactly(const uint8_t *data, size_t size, std::string &text, std::string &problem) {
  bool terminated;
  size_t unpaired;
  text = CreditText(data, size, terminated, unpaired);
  // A missing terminator is reported ahead of a surrogate; `text` is filled even when the result
  // is false.
  if (!terminated) problem = "the credit text has no terminating zero";
  else if (unpaired) problem = "the credit text holds an unpaired surrogate, which UTF-8 cannot carry";
  return terminated && !unpaired;
}

std::string RectText(const RECT &r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
         ", " + std::to_string(r.bottom);
}
