// Pack and unpack between files: the folder read and the library written,
// or the library read and the folder written, each all or nothing. The work
// on the bytes is skinkit's.
#ifndef TOOLS_SKINTOOL_PACK_FILES_H
#define TOOLS_SKINTOOL_PACK_FILES_H

#include <string>
#include <vector>

#include "tools/skinkit/emoticon_folder.h"
#include "tools/skinkit/pack.h"

// What pack reads is bounded by the contract's kSkinIniLimit and
// kImageFileLimit, each refused as soon as the reading passes it.

// The library built with this skintool that pack takes unless told: the
// skin library for a skin folder, the emoticon library for an emoticon
// folder. Beside skintool.exe on Windows; natively the Windows build's.
std::string DefaultTemplate(LibraryKind kind);

// The files of a folder that pack reads, by the plan its listing makes
// (PlanFolder), and no other; false with `error` set when the folder
// cannot be listed or holds more names than pack looks through. `plan`,
// when given, gets the plan: the kind, the files passed over, a refusal.
bool ReadFolder(const std::string &dir, FolderFiles &folder, std::string &error, FolderPlan *plan = nullptr);

// The template and the runner of a pack in memory: the template read from
// `templateOption`, or the default template of `kind` when it is empty. On
// Windows the runner loads the packed library from a unique temporary file
// beside `stageBeside`, whose name `staged` then gives for the caller to
// move or remove; elsewhere `staged` stays empty. Filled in place, as the
// runner points into it.
struct PackSetup {
  PackSetup() = default;
  PackSetup(const PackSetup &) = delete;
  PackSetup &operator=(const PackSetup &) = delete;
  std::vector<uint8_t> templateBytes;
  std::string templatePath;
  PackRunner runner{nullptr};
  std::string stageBeside, staged;
};
bool SetUpPack(LibraryKind kind, const std::string &templateOption, const std::string &stageBeside, PackSetup &setup,
               std::string &error);

// Packs a folder read already, by its plan (PackFolder), with
// `templatePath`, or the default template of the plan's kind when it is
// empty, and checks the result, writing no output. On Windows
// the checks load a unique temporary file beside `stageBeside`, whose name
// `staged` gives back for the caller to move or remove; elsewhere `staged`
// is empty.
bool PackFolderInMemory(const FolderFiles &folder, const FolderPlan &plan, const std::string &templatePath,
                        const std::string &stageBeside, PackOutcome &outcome, std::string &staged);

struct PackRequest {
  std::string folder, output;
  std::string templatePath;  // empty: DefaultTemplate of the folder's kind
};

// Packs the folder into `output`. Each kind of file in the folder that
// pack passes over gets a note. True when it was written; it is written
// only when there is no problem, through a unique temporary file beside it,
// and otherwise whatever was there is left as it was. An output that is a
// symbolic link, read-only, or one of the inputs is refused.
bool PackFolderToFile(const PackRequest &request, PackOutcome &outcome, LibraryKind &kind);

struct UnpackRequest {
  std::string library, folder;
  bool force = false;  // write into a folder that holds files already
};

// Unpacks into `folder`, a new or empty one unless `force`: the files are
// made in a unique temporary folder beside it and moved there only when
// all are written. With `force` the folder's files of the same names are
// replaced and the others kept, by a new folder that takes its place in
// one step, or not at all.
bool UnpackToFolder(const UnpackRequest &request, UnpackOutcome &outcome);

#endif  // TOOLS_SKINTOOL_PACK_FILES_H
