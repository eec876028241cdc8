/*
 * Walks a string byte by byte and copies or escapes what it meets, with a strict UTF-8 check
 * deciding which bytes above ASCII may pass.
 */
#include "tools/skinkit/outside_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the whole UTF-8 character at `i` that is neither a C1
// control nor a surrogate nor overlong; 0 when there is none.
size_t Utf8Character(const std::string &s, size_t i) {
  unsigned char c = (unsigned char)s[i];
  size_t length = c > 0xF4 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (length == 0 || length > s.size() - i) return 0;
  // Drops the lead byte's length bits: for E2 82 AC the mask is 0x0F, leaving 2, and the loop
  // builds 0x20AC.
  uint32_t code = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = (unsigned char)s[i + k];
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Indexed by length. Two bytes start at 0xA0, not 0x80, which shuts out the C1 controls.
  static const uint32_t kShortest[5] = {0, 0, 0xA0, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0;
  return length;
}

}  // namespace

std::string EscapedText(const std::string &bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = (unsigned char)bytes[i];
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (size_t length = c >= 0x80 ? Utf8Character(bytes, i) : 0) {
      out.append(bytes, i, length);
      i += length;
    } else {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
      out += escape;
      // Moves on one byte only, so whatever follows a broken lead byte is judged afresh.
      ++i;
    }
  }
  return out;
}
