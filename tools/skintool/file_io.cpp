#include "tools/skintool/file_io.h"

#include "tools/skintool/temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

unsigned failWriteAt = 0;
unsigned failMoveAt = 0;
void (*beforeWrite)() = nullptr;

// The injected fault of a move, as when the name is taken meanwhile.
bool MoveFails() {
  if (!failMoveAt || --failMoveAt != 0) return false;
  errno = EACCES;
#ifdef _WIN32
  SetLastError(ERROR_ACCESS_DENIED);
#endif
  return true;
}

// The C library's text for errno, which both targets set on a failed
// open, read or write. Called right after the failing call.
bool FailWithReason(std::string *reason) {
  if (reason) *reason = errno ? strerror(errno) : "unknown error";
  return false;
}

#ifdef _WIN32
// The system's text for GetLastError, without its line end.
std::string LastErrorText() {
  DWORD code = GetLastError();
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                text, sizeof text / sizeof text[0], nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) --length;
  return length ? Utf8Text(text, length) : "error " + std::to_string(code);
}

// Whether `path`, which the system shows as a file or a folder, is reached
// through a link all the same: Wine shows a symbolic link to a file as the
// file itself, but the handle's final path is the target's. The final path
// of a name reached directly is its folder's final path and its own name.
bool ReachedThroughLink(const std::wstring &path) {
  wchar_t full[32768];
  DWORD length = GetFullPathNameW(path.c_str(), 32768, full, nullptr);
  if (length == 0 || length >= 32768) return false;
  DWORD longLength = GetLongPathNameW(full, full, 32768);
  if (longLength > 0 && longLength < 32768) length = longLength;
  std::wstring name(full, length);
  while (name.size() > 3 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  size_t slash = name.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == name.size()) return false;  // a drive's root
  std::wstring folder = name.substr(0, slash == 2 ? 3 : slash), own = name.substr(slash + 1);
  auto finalPath = [](const std::wstring &p, std::wstring &out) {
    HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    static wchar_t text[32768];
    DWORD got = GetFinalPathNameByHandleW(h, text, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (got == 0 || got >= 32768) return false;
    out.assign(text, got);
    while (out.size() > 1 && out.back() == L'\\') out.pop_back();
    return true;
  };
  std::wstring reached, folderReached;
  if (!finalPath(path, reached) || !finalPath(folder, folderReached)) return false;
  std::wstring expected = folderReached + L"\\" + own;
  return CompareStringOrdinal(reached.c_str(), int(reached.size()), expected.c_str(), int(expected.size()), TRUE) !=
         CSTR_EQUAL;
}

// A device or a pipe opened by name (NUL, CON, \\.\pipe\x) is no file.
bool IsDiskFile(const std::wstring &path) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;  // judged by its attributes alone
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk;
}
#endif

// Writes all bytes to an open descriptor; the injected fault stands for a
// full disk.
bool WriteAll(int fd, const std::vector<unsigned char> &bytes) {
  if (beforeWrite) beforeWrite();
  if (failWriteAt && --failWriteAt == 0) {
    errno = ENOSPC;
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    size_t chunk = bytes.size() - done < 1u << 20 ? bytes.size() - done : 1u << 20;
#ifdef _WIN32
    // WriteFile itself: the C library's _write fails a short write with
    // no reason of its own (EINVAL), where the next call would have told
    // of the full disk.
    DWORD count = 0;
    int wrote = -1;
    if (WriteFile(HANDLE(_get_osfhandle(fd)), bytes.data() + done, DWORD(chunk), &count, nullptr)) {
      wrote = int(count);
    } else {
      DWORD code = GetLastError();
      errno = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? ENOSPC
              : code == ERROR_ACCESS_DENIED                            ? EACCES
                                                                       : EIO;
    }
#else
    ssize_t wrote = write(fd, bytes.data() + done, chunk);
#endif
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    done += size_t(wrote);
  }
  return true;
}

// Creates `path`, which must not exist, and writes the bytes; on failure
// nothing is left of it. errno tells why.
bool WriteNewFile(const std::string &path, const std::vector<unsigned char> &bytes) {
  errno = 0;
  int flags = O_WRONLY | O_CREAT | O_EXCL;
#ifdef _WIN32
  int fd = _wopen(WidePath(path).c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
#endif
  if (fd < 0) return false;
  TrackTemporary(path);  // ours alone, created exclusively
  bool ok = WriteAll(fd, bytes);
  int saved = errno;
#ifdef _WIN32
  if (_close(fd) != 0 && ok) ok = false, saved = errno;
#else
  if (close(fd) != 0 && ok) ok = false, saved = errno;
#endif
  if (!ok) {
    RemoveFile(path);
    errno = saved;
  }
  return ok;
}

unsigned nextSerial = 0;
const unsigned kUniqueTries = 1000;

}  // namespace

void FailFileWriteAt(unsigned n) { failWriteAt = n; }

void FailFileMoveAt(unsigned n) { failMoveAt = n; }

void CallBeforeFileWrite(void (*hook)()) { beforeWrite = hook; }

bool WriteNewFile(const std::string &path, const std::vector<unsigned char> &bytes, std::string &reason) {
  return WriteNewFile(path, bytes) || FailWithReason(&reason);
}

void RemoveFile(const std::string &path) {
#ifdef _WIN32
  DeleteFileW(WidePath(path).c_str());
#else
  remove(path.c_str());
#endif
  ForgetTemporary(path);
}

namespace {

// The file at `path` opened for reading, if it is a regular file: a FIFO
// would wait for a writer and a device may never end, so they are refused
// as soon as they are opened, without waiting.
FILE *OpenRegularFile(const std::string &path, std::string *reason) {
  errno = 0;
#if defined(_WIN32)
  FILE *file = _wfopen(WidePath(path).c_str(), L"rb");
  if (!file) {
    FailWithReason(reason);
  } else if (GetFileType(HANDLE(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
    // A device (CON, NUL, COM1) or a pipe opens as a file does and may
    // never end: refused before it is read.
    fclose(file);
    file = nullptr;
    if (reason) *reason = "not a regular file";
  }
  return file;
#elif defined(__wasi__)
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) FailWithReason(reason);
  return file;
#else
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    FailWithReason(reason);
    return nullptr;
  }
  struct stat info;
  FILE *file = nullptr;
  if (fstat(fd, &info) != 0) {
    FailWithReason(reason);
  } else if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (reason) *reason = errno ? strerror(errno) : "not a regular file";
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !(file = fdopen(fd, "rb"))) {
    FailWithReason(reason);
  }
  if (!file) close(fd);
  return file;
#endif
}

}  // namespace

bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes, std::string *reason, size_t limit) {
  FILE *file = OpenRegularFile(path, reason);
  if (!file) return false;
  bytes.clear();
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (got > limit - bytes.size()) {
      fclose(file);
      bytes.clear();
      if (reason) *reason = "larger than " + std::to_string(limit) + " bytes";
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (ferror(file)) {
    FailWithReason(reason);
    fclose(file);
    return false;
  }
  fclose(file);
  return true;
}

bool WriteWholeFile(const std::string &path, const std::vector<unsigned char> &bytes, std::string *reason) {
  std::string temporary, why;
  if (!WriteUniqueFileBeside(path, bytes, temporary, why)) {
    if (reason) *reason = why;
    return false;
  }
  if (MoveFileOver(temporary, path, reason)) return true;
  RemoveFile(temporary);
  return false;
}

bool WriteUniqueFileBeside(const std::string &target, const std::vector<unsigned char> &bytes, std::string &path,
                           std::string &reason) {
  for (unsigned i = 0; i < kUniqueTries; ++i) {
    path = TemporaryNameBeside(target, nextSerial++);
    if (WriteNewFile(path, bytes)) return true;
    if (errno != EEXIST) break;
  }
  FailWithReason(&reason);
  path.clear();
  return false;
}

bool MakeUniqueDirectoryBeside(const std::string &target, std::string &path, std::string &reason) {
  for (unsigned i = 0; i < kUniqueTries; ++i) {
    path = TemporaryNameBeside(target, nextSerial++);
    errno = 0;
#ifdef _WIN32
    bool made = _wmkdir(WidePath(path).c_str()) == 0;
#else
    bool made = mkdir(path.c_str(), 0777) == 0;
#endif
    if (made) {
      TrackTemporary(path);
      return true;
    }
    if (errno != EEXIST) break;
  }
  FailWithReason(&reason);
  path.clear();
  return false;
}

bool MakeDirectory(const std::string &path) {
#ifdef _WIN32
  std::wstring wide = WidePath(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
  if (mkdir(path.c_str(), 0777) == 0) return true;
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

bool MoveFileOver(const std::string &from, const std::string &to, std::string *reason) {
  if (MoveFails()) return FailWithReason(reason);
#ifdef _WIN32
  // rename() on Windows refuses to replace an existing file.
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ForgetTemporary(from);
    return true;
  }
  if (reason) *reason = LastErrorText();
  return false;
#else
#ifndef __wasi__  // WASI has no permissions to keep
  // rename() gives the new file's permissions; keep those of the file it
  // replaces.
  struct stat old;
  if (lstat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode) && chmod(from.c_str(), old.st_mode & 07777) != 0)
    return FailWithReason(reason);
#endif
  if (rename(from.c_str(), to.c_str()) != 0) return FailWithReason(reason);
  ForgetTemporary(from);
  return true;
#endif
}

bool MoveDirectory(const std::string &from, const std::string &to, std::string &reason) {
  if (MoveFails()) return FailWithReason(&reason);
#ifdef _WIN32
  // MoveFileEx moves a directory only to a name where nothing is.
  RemoveDirectoryW(WidePath(to).c_str());
  if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0)) {
    reason = LastErrorText();
    return false;
  }
#else
  if (rename(from.c_str(), to.c_str()) != 0) return FailWithReason(&reason);
#endif
  ForgetTemporary(from);
  return true;
}

bool RemoveEmptyDirectory(const std::string &path) {
#ifdef _WIN32
  bool removed = RemoveDirectoryW(WidePath(path).c_str()) != 0;
#else
  bool removed = rmdir(path.c_str()) == 0;
#endif
  if (removed) ForgetTemporary(path);
  return removed;
}

PathKind KindOfPath(const std::string &path, std::string *reason) {
#ifdef _WIN32
  // A reparse point is judged as a symbolic link is natively, whatever
  // its kind: never followed out of, never replaced.
  std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (reason) *reason = LastErrorText();
    return PathKind::kNone;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT || ReachedThroughLink(wide)) return PathKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  return IsDiskFile(wide) ? PathKind::kFile : PathKind::kOther;
#else
  struct stat info;
  errno = 0;
  if (lstat(path.c_str(), &info) != 0) {
    FailWithReason(reason);
    return PathKind::kNone;
  }
  if (S_ISLNK(info.st_mode)) return PathKind::kLink;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  return S_ISREG(info.st_mode) ? PathKind::kFile : PathKind::kOther;
#endif
}

bool IsReadOnlyFile(const std::string &path) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
  // By the permission bits, not access(), which lets root write anything.
  struct stat info;
  return stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
#endif
}

bool SameFile(const std::string &a, const std::string &b) {
#ifdef _WIN32
  auto identity = [](const std::string &path, BY_HANDLE_FILE_INFORMATION &info) {
    HANDLE h = CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION x, y;
  return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
#else
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
#endif
}

bool ListDirectory(const std::string &path, std::vector<std::string> &names, std::string &reason, size_t limit) {
  names.clear();
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(WidePath(JoinPath(path, "*")).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    reason = LastErrorText();
    return false;
  }
  do {
    std::string name = Utf8Text(found.cFileName, wcslen(found.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (names.size() < limit && FindNextFileW(h, &found));
  FindClose(h);
  return true;
#else
  errno = 0;
  DIR *dir = opendir(path.c_str());
  if (!dir) return FailWithReason(&reason);
  while (names.size() < limit) {
    dirent *entry = readdir(dir);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return true;
#endif
}

#ifdef _WIN32
std::wstring WidePath(const std::string &text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring(1, L'?');  // names no file: fails as a bad name does
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &wide[0], length);
  return wide;
}

std::string Utf8Text(const wchar_t *wide, size_t length) {
  if (length == 0) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string text(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, int(length), &text[0], size, nullptr, nullptr);
  return text;
}
#endif

std::string JoinPath(const std::string &folder, const std::string &file) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + file;
  return folder + "/" + file;
}
