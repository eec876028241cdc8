// A JSON text written value by value: strings escaped, numbers as they are.
#ifndef TOOLS_STUDIO_JSON_WRITER_H
#define TOOLS_STUDIO_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
 public:
  JsonWriter &Key(const char *key);
  JsonWriter &String(const std::string &value);
  JsonWriter &Number(int64_t value);
  JsonWriter &Bool(bool value);
  JsonWriter &Null();
  // '{' or '[', and the bracket that closes it.
  JsonWriter &Open(char bracket);
  JsonWriter &Close(char bracket);
  // key: [strings]
  JsonWriter &Strings(const char *key, const std::vector<std::string> &values);
  const std::string &Text() const { return text_; }

 private:
  void Quote(const std::string &value);
  void Separate();
  std::string text_;
  bool fresh_ = true;
  bool afterKey_ = false;
};

#endif  // TOOLS_STUDIO_JSON_WRITER_H
