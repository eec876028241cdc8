/*
 * Parses the text once to learn where each value stands, then replaces the values it gives by byte
 * offset and appends the others as new lines in table order. The parser's findings are dropped.
 */
#include "tools/skinkit/skin_ini_edit.h"

#include <algorithm>

#include "tools/skinkit/skin_folder.h"

std::string EditSkinIni(const std::string &original, const std::vector<SkinIniEdit> &edits) {
  std::string text = original;
  SkinIni ini;
  FindingList problems;
  ParseSkinIni(text, ini, problems);
  std::string written[kSkinFolderValueCount];
  bool edited[kSkinFolderValueCount] = {};
  for (const SkinIniEdit &edit : edits) {
    if (edit.index >= kSkinFolderValueCount) continue;
    written[edit.index] = edit.written;
    edited[edit.index] = true;
  }
  // Those written are rewritten from the end back, so that each place
  // still holds.
  std::vector<size_t> order;
  std::string added;
  for (size_t i = 0; i < kSkinFolderValueCount; ++i) {
    if (!edited[i]) continue;
    if (ini.entries[i].line) order.push_back(i);
    else added += std::string(kSkinFolderValues[i].name) + " = " + written[i] + "\n";
  }
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return ini.entries[a].givenAt > ini.entries[b].givenAt; });
  for (size_t i : order) {
    const SkinIni::Entry &entry = ini.entries[i];
    // An empty value has no text to replace, so the new one is inserted with a space before it.
    text.replace(entry.givenAt, entry.given.size(), (entry.given.empty() ? " " : "") + written[i]);
  }
  // Without this line end the first added value would run on from the text's last line.
  if (!added.empty() && !text.empty() && text.back() != '\n' && text.back() != '\r') text += "\n";
  return text + added;
}
