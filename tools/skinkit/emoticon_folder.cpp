/*
 * Tells from file names alone whether a folder holds a skin, an emoticon library or neither, and
 * what a pack of it reads; nothing here opens a file. PlanFolder refuses an over-long listing,
 * sorts the names, settles the kind, then gathers the files to read and the notes on those passed
 * over. FolderKind answers the same question for files already held. Both go through KindOfNames,
 * so the same names give the same kind either way.
 */
#include "tools/skinkit/emoticon_folder.h"

#include <algorithm>

#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/pack.h"
#include "tools/skinkit/skin_folder.h"

std::string EmoticonFileName(uint16_t id) { return std::to_string(id) + ".png"; }

namespace {

// The number of a picture's name, four digits and ".png"; -1 for any other
// name. Read, not looked up, so that a listing of any length costs one
// step a name.
int PictureNumber(const std::string &name) {
  // The fixed length holds the number to 9999 at most, so the sum below cannot overflow.
  // "8001.png" gives 8001 and "0042.png" gives 42, while "08001.png" and "8001.PNG" give -1.
  if (name.size() != 8 || name.compare(4, 4, ".png") != 0) return -1;
  int number = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

bool IsEmoticonFile(const std::string &name) {
  int number = PictureNumber(name);
  // The -1 of a name that is no picture's falls below the range, so it needs no test of its own.
  return number >= kFirstEmoticon && number <= kLastEmoticon;
}

bool IsSkinFile(const std::string &name) {
  if (name == "skin.ini") return true;
  for (const SkinFolderImage &image : kSkinFolderImages)
    if (name == image.file) return true;
  return false;
}

LibraryKind KindOfFile(const std::string &name) {
  if (IsSkinFile(name)) return LibraryKind::kSkin;
  return IsEmoticonFile(name) ? LibraryKind::kEmoticons : LibraryKind::kUnknown;
}

// One note's worth of ignored files. Only the first three names are held, however many are added:
// five files read as "ignored 5 files: a, b, c and 2 more (why)".
struct IgnoredKind {
  std::vector<std::string> firstNames;
  size_t count = 0;
  void Add(const std::string &name) {
    if (firstNames.size() < 3) firstNames.push_back(EscapedText(name));
    ++count;
  }
  std::string Line(const std::string &why) const {
    std::string line = "ignored " + std::to_string(count) + (count == 1 ? " file: " : " files: ");
    for (size_t i = 0; i < firstNames.size(); ++i) line += (i ? ", " : "") + firstNames[i];
    if (count > firstNames.size()) line += " and " + std::to_string(count - firstNames.size()) + " more";
    return line + " (" + why + ")";
  }
};

// Skin when any file of a skin is listed, emoticons when any picture 8001
// to 8121 is and nothing of a skin.
LibraryKind KindOfNames(const std::vector<std::string> &names) {
  bool emoticons = false;
  for (const std::string &name : names) {
    LibraryKind kind = KindOfFile(name);
    if (kind == LibraryKind::kSkin) return kind;
    emoticons = emoticons || kind == LibraryKind::kEmoticons;
  }
  return emoticons ? LibraryKind::kEmoticons : LibraryKind::kUnknown;
}

}  // namespace

LibraryKind FolderKind(const FolderFiles &folder) {
  std::vector<std::string> names;
  for (const auto &f : folder.files) names.push_back(f.first);
  // Files that could not be read count by name too, so a skin whose files all failed to read is
  // still told as a skin.
  for (const auto &f : folder.unreadable) names.push_back(f.first);
  return KindOfNames(names);
}

FolderPlan PlanFolder(const std::vector<std::string> &listing) {
  FolderPlan plan;
  // Tested before the copy and the sort, so that a listing past the limit costs neither. The plan
  // goes back with its kind still unknown.
  if (listing.size() > kFolderNameLimit) {
    plan.refusal = "holds more than " + std::to_string(kFolderNameLimit) +
                   " files, more than pack looks through: give the skin or the emoticons a folder of their own";
    return plan;
  }
  std::vector<std::string> names = listing;
  // Once sorted, the same files give the same reading order and the same first names in each note.
  std::sort(names.begin(), names.end());  // a listing's order is none
  plan.kind = KindOfNames(names);
  if (plan.kind == LibraryKind::kUnknown) {
    plan.refusal = NeitherFolderKind();
    return plan;
  }
  for (const std::string &name : names)
    if (KindOfFile(name) == plan.kind) plan.read.push_back(name);
  plan.notes = IgnoredFolderFiles(names, plan.kind);
  return plan;
}

std::vector<std::string> IgnoredFolderFiles(const std::vector<std::string> &names, LibraryKind kind,
                                            uint64_t *steps) {
  IgnoredKind pictures, numbered, others;
  uint64_t work = 0;
  for (const std::string &name : names) {
    work += 1 + name.size();
    LibraryKind of = KindOfFile(name);
    if (of == kind) continue;
    // The files of `kind` itself are gone by here, so a picture in range stands in a folder of
    // another kind. Of the other numbers, 9000.png is told apart only in an emoticon folder;
    // beside a skin's files it counts among the others.
    if (of == LibraryKind::kEmoticons) pictures.Add(name);
    else if (kind == LibraryKind::kEmoticons && PictureNumber(name) >= 0) numbered.Add(name);
    else if (of == LibraryKind::kUnknown) others.Add(name);
  }
  std::vector<std::string> lines;
  if (pictures.count)
    lines.push_back(pictures.Line("emoticon pictures beside a skin's files: the folder packs as a skin"));
  if (numbered.count) lines.push_back(numbered.Line(std::string("the pictures of an emoticon library are ") + EmoticonFileRange()));
  if (others.count)
    lines.push_back(others.Line(kind == LibraryKind::kSkin
                                    ? std::string("a skin folder holds ") + SkinFolderFileList()
                                    : std::string("an emoticon folder holds ") + EmoticonFileRange()));
  if (steps) *steps = work;
  return lines;
}
