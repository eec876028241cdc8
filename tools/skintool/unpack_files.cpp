#include <cctype>
#include <cstdio>

#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/pack_files.h"
#include "tools/skintool/temporaries.h"

namespace {

// Whether a name in the folder is one unpack writes: on Windows in any case
// of its letters, since the system takes NOTE.PNG for note.png. The names
// unpack writes are ASCII.
bool SameName(const std::string &there, const std::string &written) {
#ifdef _WIN32
  if (there.size() != written.size()) return false;
  for (size_t i = 0; i < there.size(); ++i)
    if (tolower((unsigned char)there[i]) != tolower((unsigned char)written[i])) return false;
  return true;
#else
  return there == written;
#endif
}

bool Written(const std::string &name, const std::vector<std::string> &written) {
  for (const std::string &w : written)
    if (SameName(name, w)) return true;
  return false;
}

void RemoveFolder(const std::string &dir, const std::vector<std::string> &names) {
  for (const std::string &name : names) RemoveFile(JoinPath(dir, name));
  RemoveEmptyDirectory(dir);
}

// Moves each name from one folder to the other; on a failure moves back
// those moved and says why.
bool MoveNames(const std::string &from, const std::string &to, const std::vector<std::string> &names,
               std::string &reason) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (MoveDirectory(JoinPath(from, names[i]), JoinPath(to, names[i]), reason)) continue;
    std::string ignored;
    while (i-- > 0) MoveDirectory(JoinPath(to, names[i]), JoinPath(from, names[i]), ignored);
    return false;
  }
  return true;
}

// --force: the new folder `fresh` takes the target's place in one step, so
// that no failure leaves some files replaced and some not. The target's
// files of other names go into it first; the target then moves aside, the
// new folder into place, and what is left of the old (its files of the new
// names) is removed. On a failure each step is undone.
bool ReplaceFolder(const std::string &fresh, const std::vector<std::string> &written, const std::string &target,
                   const std::vector<std::string> &there, std::string &reason) {
  std::vector<std::string> others, replaced;
  for (const std::string &name : there) (Written(name, written) ? replaced : others).push_back(name);
  std::string aside, ignored;
  HoldInterruptions();  // an interruption would find the target aside
  bool done = MoveNames(target, fresh, others, reason);
  if (done && !MakeUniqueDirectoryBeside(target, aside, reason)) {
    MoveNames(fresh, target, others, ignored);
    done = false;
  }
  if (done) ForgetTemporary(aside);  // its name only: it is about to hold the author's folder
  if (done && !MoveDirectory(target, aside, reason)) {
    RemoveEmptyDirectory(aside);
    MoveNames(fresh, target, others, ignored);
    done = false;
  }
  if (done && !MoveDirectory(fresh, target, reason)) {
    MoveDirectory(aside, target, ignored);
    MoveNames(fresh, target, others, ignored);
    done = false;
  }
  if (done) RemoveFolder(aside, replaced);
  ReleaseInterruptions();
  return done;
}

}  // namespace

bool UnpackToFolder(const UnpackRequest &request, UnpackOutcome &outcome) {
  FindingList &problems = outcome.problems;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(request.library, bytes, &reason, kLibraryFileLimit)) {
    problems.push_back(FileProblem(Rule::kFileRead, request.library, "cannot read the file: " + reason));
    return false;
  }
  if (!UnpackLibrary(request.library, std::move(bytes), outcome)) return false;

  const std::string &target = request.folder;
  std::vector<std::string> there;
  PathKind kind = KindOfPath(target);
  if (kind == PathKind::kDirectory && !ListDirectory(target, there, reason)) {
    problems.push_back(FileProblem(Rule::kFileRead, target, "cannot read the folder: " + reason));
    return false;
  }
  if (kind != PathKind::kNone && kind != PathKind::kDirectory) {
    problems.push_back(PlainFinding(Rule::kUnpack, target + (kind == PathKind::kLink
                                                                  ? " is a symbolic link; name the folder itself, "
                                                                    "which unpack then fills"
                                                                  : " is not a folder")));
    return false;
  }
  if (!there.empty() && !request.force) {
    problems.push_back(PlainFinding(Rule::kUnpack, target + " is not empty; unpack writes into a new or empty "
                                                            "folder (--force replaces the files of the same names)"));
    return false;
  }

  // --force replaces files alone: a folder of a file's name would be moved
  // aside and removed with all it holds, and a link would be replaced, or
  // followed to a file outside.
  bool refused = false;
  for (const auto &f : outcome.folder.files) {
    if (there.empty()) break;
    std::string path = JoinPath(target, f.first);
    PathKind at = KindOfPath(path);
    if (at == PathKind::kNone || at == PathKind::kFile) continue;
    refused = true;
    problems.push_back(PlainFinding(
        Rule::kUnpack, path + (at == PathKind::kDirectory ? " is a folder"
                               : at == PathKind::kLink    ? " is a symbolic link"
                                                          : " is not a file") +
                           "; unpack --force replaces only files of the names it writes, so move it away first"));
  }
  if (refused) return false;

  // Everything into a folder of its own first, so that a failure leaves the
  // target as it was.
  std::string temporary;
  if (!MakeUniqueDirectoryBeside(target, temporary, reason)) {
    problems.push_back(PlainFinding(Rule::kUnpack, "cannot write into " + target + ": " + reason));
    return false;
  }
  std::vector<std::string> written;
  for (const auto &f : outcome.folder.files) {
    if (!WriteNewFile(JoinPath(temporary, f.first), f.second, reason)) {
      problems.push_back(PlainFinding(Rule::kUnpack, "cannot write " + JoinPath(target, f.first) + ": " + reason));
      RemoveFolder(temporary, written);
      return false;
    }
    written.push_back(f.first);
  }
  bool moved = there.empty() ? MoveDirectory(temporary, target, reason)
                             : ReplaceFolder(temporary, written, target, there, reason);
  if (moved) {
    for (const std::string &name : written) ForgetTemporary(JoinPath(temporary, name));
    return true;
  }
  problems.push_back(PlainFinding(Rule::kUnpack, "cannot write into " + target + ": " + reason));
  RemoveFolder(temporary, written);
  return false;
}
