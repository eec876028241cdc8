#include "tools/skintool/pack_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/library_runner.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::vector<std::string> FolderFileNames() {
  std::vector<std::string> names;
  for (const SkinFolderImage &image : kSkinFolderImages) names.push_back(image.file);
  names.push_back("skin.ini");
  for (uint16_t id = kFirstEmoticon; id <= kLastEmoticon; ++id) names.push_back(EmoticonFileName(id));
  return names;
}

// The output must be a plain file or nothing, and no input under another
// name. A symbolic link is refused rather than followed or replaced: which
// of the two an author meant is not for pack to guess.
bool OutputRefused(const std::string &output, const std::vector<std::string> &inputs, std::string &error) {
  PathKind kind = KindOfPath(output);
  if (kind == PathKind::kLink)
    error = output + " is a symbolic link; name the file itself, which pack then replaces";
  else if (kind == PathKind::kDirectory || kind == PathKind::kOther)
    error = output + " is not a file";
  else if (kind == PathKind::kFile && IsReadOnlyFile(output))
    error = output + " is read-only; pack replaces no read-only file";
  for (const std::string &input : inputs)
    if (error.empty() && kind == PathKind::kFile && SameFile(output, input))
      error = output + " is " + input + ", an input of pack; name another output";
  return !error.empty();
}

#ifdef _WIN32
// skintool.exe checks the packed library as the host will load it, through
// LoadLibraryEx of a file: the unique temporary file beside the output,
// which then takes the output's name.
struct Staging {
  const std::string *output;
  std::string temporary;
};

bool StageBesideOutput(void *context, const std::vector<uint8_t> &bytes, std::string &path, std::string &error) {
  Staging &staging = *static_cast<Staging *>(context);
  std::string reason;
  if (!WriteUniqueFileBeside(*staging.output, bytes, staging.temporary, reason)) {
    error = "cannot write " + *staging.output + ": " + reason;
    return false;
  }
  path = staging.temporary;
  return true;
}
#endif

}  // namespace

std::string DefaultTemplate(LibraryKind kind) {
  const char *name = kind == LibraryKind::kEmoticons ? "smileys.dll" : "brevane.dll";
#ifdef _WIN32
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self = length > 0 && length < MAX_PATH ? std::string(path, length) : "";
  size_t slash = self.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + name;
#else
  return std::string(SKINTOOL_TEMPLATE_DIR "/") + name;
#endif
}

bool ReadFolder(const std::string &dir, FolderFiles &folder, std::string &error, std::vector<std::string> *listed) {
  std::vector<std::string> present;
  std::string reason;
  if (!ListDirectory(dir, present, reason)) {
    error = dir + ": cannot read the folder: " + reason;
    return false;
  }
  if (listed) *listed = std::move(present);
  for (const std::string &name : FolderFileNames()) {
    std::vector<uint8_t> bytes;
    errno = 0;
    size_t limit = name == "skin.ini" ? kSkinIniLimit : kImageFileLimit;
    if (ReadWholeFile(JoinPath(dir, name), bytes, &reason, limit)) folder.files[name] = std::move(bytes);
    else if (errno != ENOENT) folder.unreadable[name] = reason;
  }
  return true;
}

bool PackFolderInMemory(const FolderFiles &folder, LibraryKind kind, const std::string &templateOption,
                        const std::string &stageBeside, PackOutcome &outcome, std::string &staged) {
  std::string templatePath = templateOption.empty() ? DefaultTemplate(kind) : templateOption;
  std::vector<uint8_t> templateBytes;
  std::string reason;
  if (!ReadWholeFile(templatePath, templateBytes, &reason, kLibraryFileLimit)) {
    outcome.error = templatePath + ": cannot read the template: " + reason +
                    (templateOption.empty()
                         ? kind == LibraryKind::kSkin ? " (build brevane.dll first, or name one with --template)"
                                                      : " (build smileys.dll first, or name one with --template)"
                         : "");
    return false;
  }
  PackRunner runner(&SkintoolLibraryRunner());
#ifdef _WIN32
  Staging staging = {&stageBeside, ""};
  runner.stage = StageBesideOutput;
  runner.context = &staging;
#else
  (void)stageBeside;
#endif
  bool packed = kind == LibraryKind::kSkin ? PackSkin(folder, templateBytes, templatePath, runner, outcome)
                                           : PackEmoticons(folder, templateBytes, templatePath, runner, outcome);
#ifdef _WIN32
  staged = staging.temporary;
#else
  staged.clear();
#endif
  return packed;
}

bool PackFolderToFile(const PackRequest &request, PackOutcome &outcome, LibraryKind &kind) {
  FolderFiles folder;
  kind = LibraryKind::kUnknown;
  std::vector<std::string> listed;
  if (!ReadFolder(request.folder, folder, outcome.error, &listed)) return false;
  kind = FolderKind(folder);
  if (kind == LibraryKind::kUnknown) {
    outcome.error = request.folder + ": " + NeitherFolderKind();
    return false;
  }
  std::vector<std::string> inputs = {request.templatePath.empty() ? DefaultTemplate(kind) : request.templatePath};
  for (const auto &f : folder.files) inputs.push_back(JoinPath(request.folder, f.first));
  for (const auto &f : folder.unreadable) inputs.push_back(JoinPath(request.folder, f.first));
  if (OutputRefused(request.output, inputs, outcome.error)) return false;

  std::string temporary, reason;
  bool packed = PackFolderInMemory(folder, kind, request.templatePath, request.output, outcome, temporary);
#ifdef _WIN32
  // The system found note.png under any case of its name: such a name was
  // read, not ignored.
  std::vector<std::string> known = FolderFileNames();
  std::set<std::string> read(known.begin(), known.end());
  for (std::string &name : listed) {
    std::string lower = name;
    for (char &c : lower) c = char(tolower((unsigned char)c));
    if (read.count(lower)) name = lower;
  }
#endif
  std::sort(listed.begin(), listed.end());  // the system's order is none
  std::vector<std::string> ignored = IgnoredFolderFiles(listed, kind);
  outcome.notes.insert(outcome.notes.begin(), ignored.begin(), ignored.end());
  bool written = packed;
  if (written && temporary.empty()) written = WriteUniqueFileBeside(request.output, outcome.bytes, temporary, reason);
  if (written) written = MoveFileOver(temporary, request.output, &reason);
  if (!written && !temporary.empty()) RemoveFile(temporary);
  if (packed && !written) outcome.error = "cannot write " + request.output + ": " + reason;
  return written;
}
