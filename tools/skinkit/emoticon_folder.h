// An emoticon library as a folder: one PNG file per picture, named by its
// id, 8001.png to 8121.png. Also what a folder of either kind passes over.
#ifndef TOOLS_SKINKIT_EMOTICON_FOLDER_H
#define TOOLS_SKINKIT_EMOTICON_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/library.h"

#include "tools/skinkit/contract.h"

std::string EmoticonFileName(uint16_t id);  // "8001.png"

// The files among `names` (a folder's listing) that a pack of `kind`
// ignores, one line per kind of file with a count and the first names:
// pictures beside a skin's files, numbered pictures outside 8001 to 8121,
// and files of neither kind. `steps`, when given, gets its own count of its
// work (names read and compared), so that tests can show it grows with the
// listing alone.
std::vector<std::string> IgnoredFolderFiles(const std::vector<std::string> &names, LibraryKind kind,
                                            uint64_t *steps = nullptr);

// What pack makes of a folder from its listing alone, before any file is
// read, so that every front end reads the same files, passes over the
// same others and refuses the same folders in the same words.
struct FolderPlan {
  LibraryKind kind = LibraryKind::kUnknown;
  std::vector<std::string> read;   // the files of `kind` listed, sorted by name
  std::vector<std::string> notes;  // the files passed over (IgnoredFolderFiles)
  std::string refusal;             // empty, or why nothing is read: too many names, or neither kind
};
// `names` is the listing, of at most kFolderNameLimit names for a folder
// that is taken (a front end lists one more to tell that it has more).
FolderPlan PlanFolder(const std::vector<std::string> &names);

#endif  // TOOLS_SKINKIT_EMOTICON_FOLDER_H
