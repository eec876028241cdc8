/*
 * Appends JSON to one string, each call returning the writer so that calls chain. Values, keys and
 * opening brackets first go through Separate, which decides on the comma from two flags: fresh_
 * after an opening bracket, afterKey_ after a key. The caller keeps keys, values and brackets
 * properly paired.
 */
#include "tools/studio/json_writer.h"

#include <cstdio>

JsonWriter &JsonWriter::Key(const char *key) {
  Separate();
  Quote(key);
  text_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter &JsonWriter::String(const std::string &value) {
  Separate();
  Quote(value);
  return *this;
}

JsonWriter &JsonWriter::Number(int64_t value) {
  Separate();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
  Separate();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter &JsonWriter::Null() {
  Separate();
  text_ += "null";
  return *this;
}

JsonWriter &JsonWriter::Open(char bracket) {
  Separate();
  text_ += bracket;
  fresh_ = true;
  return *this;
}

// Clearing fresh_ even for an empty container gives the next sibling its comma: [] and then 1
// become [],1.
JsonWriter &JsonWriter::Close(char bracket) {
  text_ += bracket;
  fresh_ = false;
  return *this;
}

JsonWriter &JsonWriter::Strings(const char *key, const std::vector<std::string> &values) {
  Key(key).Open('[');
  for (const std::string &v : values) String(v);
  return Close(']');
}

// Bytes from outside may be any bytes: control characters are escaped, and
// the rest pass as they are (the page decodes the text as UTF-8).
void JsonWriter::Quote(const std::string &value) {
  text_ += '"';
  // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters.
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += char(c);
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      text_ += escape;
    } else {
      text_ += char(c);
    }
  }
  text_ += '"';
}

// After {"a": the value takes no comma, but the key that follows it does, giving {"a":1,"b":.
void JsonWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!fresh_ && !text_.empty()) text_ += ',';
  fresh_ = false;
}
