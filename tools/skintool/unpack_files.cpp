#include <cstdio>

#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/pack_files.h"

namespace {

void RemoveFolder(const std::string &dir, const std::vector<std::string> &names) {
  for (const std::string &name : names) remove(JoinPath(dir, name).c_str());
  RemoveEmptyDirectory(dir);
}

}  // namespace

bool UnpackToFolder(const UnpackRequest &request, UnpackOutcome &outcome) {
  std::vector<std::string> &problems = outcome.problems;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(request.library, bytes, &reason, kLibraryFileLimit)) {
    problems.push_back(request.library + ": cannot read the file: " + reason);
    return false;
  }
  if (!UnpackLibrary(request.library, std::move(bytes), outcome)) return false;

  const std::string &target = request.folder;
  std::vector<std::string> there;
  PathKind kind = KindOfPath(target);
  if (kind == PathKind::kDirectory && !ListDirectory(target, there, reason)) {
    problems.push_back(target + ": cannot read the folder: " + reason);
    return false;
  }
  if (kind != PathKind::kNone && kind != PathKind::kDirectory) {
    problems.push_back(target + " is not a folder");
    return false;
  }
  if (!there.empty() && !request.force) {
    problems.push_back(target + " is not empty; unpack writes into a new or empty folder (--force replaces "
                       "the files of the same names)");
    return false;
  }

  // Everything into a folder of its own first, so that a failure leaves the
  // target as it was.
  std::string temporary;
  if (!MakeUniqueDirectoryBeside(target, temporary, reason)) {
    problems.push_back("cannot write into " + target + ": " + reason);
    return false;
  }
  std::vector<std::string> written;
  for (const auto &f : outcome.folder.files) {
    if (!WriteWholeFile(JoinPath(temporary, f.first), f.second, &reason)) {
      problems.push_back("cannot write " + JoinPath(target, f.first) + ": " + reason);
      RemoveFolder(temporary, written);
      return false;
    }
    written.push_back(f.first);
  }
  if (there.empty()) {
    if (MoveDirectory(temporary, target, reason)) return true;
    problems.push_back("cannot write into " + target + ": " + reason);
    RemoveFolder(temporary, written);
    return false;
  }
  // --force: file by file, each replaced in one step.
  for (size_t i = 0; i < written.size(); ++i)
    if (!MoveFileOver(JoinPath(temporary, written[i]), JoinPath(target, written[i]), &reason)) {
      problems.push_back("cannot write " + JoinPath(target, written[i]) + ": " + reason);
      RemoveFolder(temporary, written);
      return false;
    }
  RemoveEmptyDirectory(temporary);
  return true;
}
