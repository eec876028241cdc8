// skintool pack and unpack as functions, so that tests see their findings
// as the commands print them.
#ifndef TOOLS_SKINKIT_PACK_H
#define TOOLS_SKINKIT_PACK_H

#include <string>
#include <vector>

struct PackRequest {
  std::string folder, output;
  std::string templatePath;  // empty: the brevane.dll built with skintool
};

struct PackOutcome {
  // One line per problem, each naming the file or the line of skin.ini to
  // mend ("skin.ini:14: ...", "buttons.png: ..."); the template's name for
  // what lies in the template.
  std::vector<std::string> problems;
  std::vector<std::string> conversions;  // "note.png: converted from ..."
  std::string error;                     // what stopped pack before checking
  size_t resourceCount = 0;
};

// True when the output was written; it is written only when there is no
// problem, and otherwise a file of that name is left as it was.
bool PackSkin(const PackRequest &request, PackOutcome &outcome);

// The folder back from a skin library; false with `problems` set, and then
// nothing written.
bool UnpackSkin(const std::string &library, const std::string &folder, std::vector<std::string> &problems);

#endif  // TOOLS_SKINKIT_PACK_H
