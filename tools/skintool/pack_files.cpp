/*
 * Turns a folder into a library file, all or nothing. PackFolderToFile drives the path: ReadFolder
 * lists the folder and fills in the plan and the file bytes, OutputRefused judges the output
 * before anything is written, PackFolderInMemory packs and checks, and the result takes its final
 * name by a move from a temporary file. On Windows that temporary exists already, made by the
 * stage callback during the checks; elsewhere it is made once packing has succeeded. A failure
 * comes back as false with a text in the error string.
 */
#include "tools/skintool/pack_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/pack_folder.h"
#include "tools/skinkit/skin_folder.h"
#include "tools/skintool/file_io.h"
#include "tools/skintool/library_file.h"
#include "tools/skintool/library_runner.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// ReadFolder looks lower-cased names up in this list, so an entry with a capital letter would
// never match.
std::vector<std::string> FolderFileNames() {
  std::vector<std::string> names;
  for (const SkinFolderImage &image : kSkinFolderImages) names.push_back(image.file);
  names.push_back("skin.ini");
  for (uint16_t id = kFirstEmoticon; id <= kLastEmoticon; ++id) names.push_back(EmoticonFileName(id));
  return names;
}
#endif

// The output must be a plain file or nothing, and no input under another
// name. A symbolic link is refused rather than followed or replaced: which
// of the two an author meant is not for pack to guess.
bool OutputRefused(const std::string &output, const std::vector<std::string> &inputs, std::string &error) {
  // When nothing exists at the path, no branch applies and the output is accepted. `error` must
  // come in empty, as the result is read from it.
  PathKind kind = KindOfPath(output);
  if (kind == PathKind::kLink)
    error = output + " is a symbolic link; name the file itself, which pack then replaces";
  else if (kind == PathKind::kDirectory || kind == PathKind::kOther)
    error = output + " is not a file";
  else if (kind == PathKind::kFile && IsReadOnlyFile(output))
    error = output + " is read-only; pack replaces no read-only file";
  // The first refusal stands: once `error` is set, no further input is compared. Only an existing
  // plain file can be one of the inputs, so a new output skips the comparison.
  for (const std::string &input : inputs)
    if (error.empty() && kind == PathKind::kFile && SameFile(output, input))
      error = output + " is " + input + ", an input of pack; name another output";
  return !error.empty();
}

#ifdef _WIN32
// skintool.exe checks the packed library as the host will load it, through
// LoadLibraryEx of a file: the unique temporary file beside the output,
// which then takes the output's name.
bool StageBesideOutput(void *context, const std::vector<uint8_t> &bytes, std::string &path, std::string &error) {
  // The context is the PackSetup that SetUpPack stored in the runner, so it must still be alive
  // when the checks run.
  PackSetup &setup = *static_cast<PackSetup *>(context);
  std::string reason;
  if (!WriteUniqueFileBeside(setup.stageBeside, bytes, setup.staged, reason)) {
    error = "cannot write " + setup.stageBeside + ": " + reason;
    return false;
  }
  // The name goes two ways: `path` to the runner that asked for the file, and setup.staged to
  // PackFolderInMemory, which gives it to its caller.
  path = setup.staged;
  return true;
}
#endif

}  // namespace

// Any kind but kEmoticons, kUnknown included, gets the skin library.
std::string DefaultTemplate(LibraryKind kind) {
  const char *name = kind == LibraryKind::kEmoticons ? "smileys.dll" : "brevane.dll";
#ifdef _WIN32
  static wchar_t path[32768];
  DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  // GetModuleFileNameW returns the buffer size when the path was cut off, so a length of 32768
  // counts as a failure, like 0. The result is then the bare library name.
  std::string self = length > 0 && length < 32768 ? Utf8Text(path, length) : "";
  size_t slash = self.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + name;
#else
  return std::string(SKINTOOL_TEMPLATE_DIR "/") + name;
#endif
}

bool ReadFolder(const std::string &dir, FolderFiles &folder, std::string &error, FolderPlan *plan) {
  std::vector<std::string> names;
  std::string reason;
  // One name past the bound tells that there are more.
  if (!ListDirectory(dir, names, reason, kFolderNameLimit + 1)) {
    error = dir + ": cannot read the folder: " + reason;
    return false;
  }
#ifdef _WIN32
  // The system finds note.png under any case of its name: such a name is
  // read, not passed over.
  std::vector<std::string> known = FolderFileNames();
  std::set<std::string> ours(known.begin(), known.end());
  for (std::string &name : names) {
    std::string lower = name;
    for (char &c : lower) c = char(tolower((unsigned char)c));
    // Note.PNG becomes note.png here, and the file is later opened and stored under that spelling,
    // which works because Windows file names normally ignore case.
    if (ours.count(lower)) name = lower;
  }
#endif
  // Planned before the limit is tested, because the message for too many names is the plan's
  // refusal.
  FolderPlan planned = PlanFolder(names);
  if (names.size() > kFolderNameLimit) {
    error = dir + ": " + planned.refusal;
    return false;
  }
  // One unreadable file does not fail the whole read: its reason is stored and the loop goes on. A
  // true result therefore promises neither that every planned file was read nor that the plan has
  // no refusal; callers look at both.
  for (const std::string &name : planned.read) {
    std::vector<uint8_t> bytes;
    // Cleared so that an ENOENT left by an earlier call cannot make this file's failure look like
    // a missing file.
    errno = 0;
    size_t limit = name == kSkinIniFile ? kSkinIniLimit : kImageFileLimit;
    if (ReadWholeFile(JoinPath(dir, name), bytes, &reason, limit)) folder.files[name] = std::move(bytes);
    else if (errno != ENOENT) folder.unreadable[name] = reason;  // gone since it was listed: not there
  }
  // Moved only now, since the loop above still walks planned.read.
  if (plan) *plan = std::move(planned);
  return true;
}

bool SetUpPack(LibraryKind kind, const std::string &templateOption, const std::string &stageBeside, PackSetup &setup,
               std::string &error) {
  setup.templatePath = templateOption.empty() ? DefaultTemplate(kind) : templateOption;
  std::string reason;
  // The template is read in full before the runner is set up, so a failure here leaves the runner
  // without a library runner.
  if (!ReadWholeFile(setup.templatePath, setup.templateBytes, &reason, kLibraryFileLimit)) {
    error = setup.templatePath + ": cannot read the template: " + reason +
            (templateOption.empty()
                 ? kind == LibraryKind::kSkin ? " (build brevane.dll first, or name one with --template)"
                                              : " (build smileys.dll first, or name one with --template)"
                 : "");
    return false;
  }
  setup.runner = PackRunner(&SkintoolLibraryRunner());
  setup.stageBeside = stageBeside;
#ifdef _WIN32
  setup.runner.stage = StageBesideOutput;
  setup.runner.context = &setup;
#endif
  return true;
}

bool PackFolderInMemory(const FolderFiles &folder, const FolderPlan &plan, const std::string &templateOption,
                        const std::string &stageBeside, PackOutcome &outcome, std::string &staged) {
  PackSetup setup;
  // Emptied first, so that the early return below cannot leave a caller's old name to be moved or
  // removed.
  staged.clear();
  if (!SetUpPack(plan.kind, templateOption, stageBeside, setup, outcome.error)) {
    // PackFolder is not reached on this path, so the plan's notes are copied here for the user to
    // see them still.
    outcome.notes = plan.notes;
    return false;
  }
  bool packed = PackFolder(folder, plan, setup.templateBytes, setup.templatePath, setup.runner, outcome);
  // Given back even when packing failed, as the checks may have left a file that the caller has to
  // remove.
  staged = setup.staged;
  return packed;
}

bool PackFolderToFile(const PackRequest &request, PackOutcome &outcome, LibraryKind &kind) {
  FolderFiles folder;
  FolderPlan plan;
  // Stays unknown on the returns before the plan is accepted.
  kind = LibraryKind::kUnknown;
  if (!ReadFolder(request.folder, folder, outcome.error, &plan)) return false;
  if (!plan.refusal.empty()) {
    outcome.error = request.folder + ": " + plan.refusal;
    return false;
  }
  kind = plan.kind;
  // The template counts as an input too, and so do the unreadable files below: pack could not read
  // them, but must not replace them either.
  std::vector<std::string> inputs = {request.templatePath.empty() ? DefaultTemplate(kind) : request.templatePath};
  for (const auto &f : folder.files) inputs.push_back(JoinPath(request.folder, f.first));
  for (const auto &f : folder.unreadable) inputs.push_back(JoinPath(request.folder, f.first));
  if (OutputRefused(request.output, inputs, outcome.error)) return false;

  std::string temporary, reason;
  bool packed = PackFolderInMemory(folder, plan, request.templatePath, request.output, outcome, temporary);
  bool written = packed;
  // An empty name means that the checks staged no file, so the packed bytes are written now. A
  // staged file already holds them.
  if (written && temporary.empty()) written = WriteUniqueFileBeside(request.output, outcome.bytes, temporary, reason);
  if (written) written = MoveFileOver(temporary, request.output, &reason);
  // Covers a refused pack as well as a failed move; after a successful move the temporary name is
  // no longer in use.
  if (!written && !temporary.empty()) RemoveFile(temporary);
  // Set only when packing itself succeeded, so that an error from the pack is not overwritten.
  if (packed && !written) outcome.error = "cannot write " + request.output + ": " + reason;
  return written;
}
