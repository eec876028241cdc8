#ifndef TOOLS_SKINTOOL_FILE_IO_H
#define TOOLS_SKINTOOL_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file; false when it cannot be opened or read, with the
// system's reason in `reason` when one is asked for. A file of more than
// `limit` bytes is refused as soon as the reading passes the limit.
bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes, std::string *reason = nullptr,
                   size_t limit = SIZE_MAX);
// Writes a whole file through a unique temporary one moved over it, so that
// a failure leaves what was there; false with the system's reason in
// `reason` when one is asked for.
bool WriteWholeFile(const std::string &path, const std::vector<unsigned char> &bytes,
                    std::string *reason = nullptr);
// Writes the bytes into a file of a new, unique name beside `target`
// ("dir/.skintool-1234-1.tmp", temporaries.h), created exclusively so that no file there
// is touched; on failure nothing is left. `path` is the name it got.
bool WriteUniqueFileBeside(const std::string &target, const std::vector<unsigned char> &bytes, std::string &path,
                           std::string &reason);
// Creates a new, unique, empty directory beside `target` in the same way.
bool MakeUniqueDirectoryBeside(const std::string &target, std::string &path, std::string &reason);
// Creates `path`, which must not exist, with the bytes; on failure nothing
// is left of it. For the files of a folder of one's own making.
bool WriteNewFile(const std::string &path, const std::vector<unsigned char> &bytes, std::string &reason);
// The files and folders made by these functions are removed if the command
// is interrupted (temporaries.h) until moved into place or removed.
void RemoveFile(const std::string &path);

#ifdef _WIN32
// Paths and names are UTF-8 throughout; the system takes and gives UTF-16,
// so that a name outside the ANSI code page works as any other. A path
// that is no UTF-8 becomes one no file has.
std::wstring WidePath(const std::string &utf8);
std::string Utf8Text(const wchar_t *wide, size_t length);
#endif

// "folder/file", with no second separator when the folder ends in one.
std::string JoinPath(const std::string &folder, const std::string &file);
// Creates a directory; true also when it is there already.
bool MakeDirectory(const std::string &path);
// Moves `from` over `to`, replacing what was there in one step; a file
// replaced keeps its permissions.
bool MoveFileOver(const std::string &from, const std::string &to, std::string *reason = nullptr);
// Moves a directory to a name where nothing is, or where an empty
// directory is.
bool MoveDirectory(const std::string &from, const std::string &to, std::string &reason);
// Removes an empty directory.
bool RemoveEmptyDirectory(const std::string &path);

enum class PathKind { kNone, kFile, kDirectory, kLink, kOther };
// What lies at `path`, links not followed; kNone with the system's reason
// when nothing can be seen there. On Windows every reparse point is a
// link, and so is a name the system resolves to another (as Wine shows a
// symbolic link to a file); a device or a pipe is kOther.
PathKind KindOfPath(const std::string &path, std::string *reason = nullptr);
// A file no one may write to (no write permission, or read-only on
// Windows).
bool IsReadOnlyFile(const std::string &path);
// True when both paths name one file, whatever the names (links, "./").
bool SameFile(const std::string &a, const std::string &b);
// The names in a directory, "." and ".." left out, at most `limit` of
// them; false with the reason when it cannot be listed.
bool ListDirectory(const std::string &path, std::vector<std::string> &names, std::string &reason,
                   size_t limit = SIZE_MAX);

// For tests: write number `n` of file bytes (1 = the next one) fails as on
// a full disk; 0 disarms.
void FailFileWriteAt(unsigned n);
// For tests: move number `n` (1 = the next one) fails; 0 disarms.
void FailFileMoveAt(unsigned n);
// For tests: called as each file's bytes are about to be written, the file
// made already; null disarms.
void CallBeforeFileWrite(void (*hook)());

#endif  // TOOLS_SKINTOOL_FILE_IO_H
