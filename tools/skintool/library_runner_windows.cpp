// skintool.exe's runner: the library's code runs in a process of its own
// (library_server_windows.cpp), each step within a time limit. A crash, a
// hang or an early end is the finding of the call it happened in, and the
// process is gone before the library's file is touched again.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/skinkit/linked_skin.h"
#include "tools/skintool/library_runner.h"
#include "tools/skintool/library_wire.h"
#include "tools/skintool/temporaries.h"

namespace {

// Far beyond what a sound library takes (a few milliseconds a call), and
// short enough that a hang is told soon. Starting the process counts
// towards loading.
const DWORD kLoadMilliseconds = 20000;
const DWORD kCallMilliseconds = 5000;

struct GuardedCode {
  PROCESS_INFORMATION process = {};
  HANDLE requests = nullptr, replies = nullptr;  // our ends of the pipes
  uint32_t exports = 0;
  bool running = false;
};

struct ExceptionName {
  DWORD code;
  const char *name;
};
const ExceptionName kExceptionNames[] = {
    {0xC0000005, "an access violation"},
    {0xC0000006, "an in-page error"},
    {0xC0000008, "an invalid handle"},
    {0xC000001D, "an illegal instruction"},
    {0xC0000025, "a noncontinuable exception"},
    {0xC000008C, "an array bounds exception"},
    {0xC000008E, "a floating-point division by zero"},
    {0xC0000090, "an invalid floating-point operation"},
    {0xC0000091, "a floating-point overflow"},
    {0xC0000094, "an integer division by zero"},
    {0xC0000095, "an integer overflow"},
    {0xC0000096, "a privileged instruction"},
    {0xC00000FD, "a stack overflow"},
    {0xC0000409, "a stack buffer overrun"},
    {0x80000002, "a misaligned access"},
    {0x80000003, "a breakpoint"},
    {0x80000004, "a single step"},
    // Wine's stand-in for an import it does not have, raised when called.
    {0x80000100, "a call to a function the system lacks"},
};

std::string Hex(DWORD value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

std::string Raised(DWORD code) {
  for (const ExceptionName &e : kExceptionNames)
    if (e.code == code) return std::string("raised ") + e.name + " (" + Hex(code) + ")";
  return "raised exception " + Hex(code);
}

std::string SystemReason(DWORD error) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                        text[length - 1] == '.'))
    text[--length] = '\0';
  return "error " + std::to_string(error) + (length ? std::string(": ") + text : std::string());
}

void Stop(GuardedCode &code) {
  if (code.process.hProcess) {
    TerminateProcess(code.process.hProcess, 1);
    // Gone before the library's file is moved or removed.
    WaitForSingleObject(code.process.hProcess, kCallMilliseconds);
    ForgetChildProcess(code.process.hProcess);
    CloseHandle(code.process.hProcess);
    CloseHandle(code.process.hThread);
  }
  if (code.requests) CloseHandle(code.requests);
  if (code.replies) CloseHandle(code.replies);
  code = GuardedCode();
}

// How the process ended when it said nothing more: an exception it could
// not send, or a status of the library's choosing.
std::string Ended(GuardedCode &code) {
  DWORD status = 0;
  WaitForSingleObject(code.process.hProcess, kCallMilliseconds);
  if (!GetExitCodeProcess(code.process.hProcess, &status) || status == STILL_ACTIVE)
    return "closed skintool's channel to it";
  if (status >= 0x80000000u) return Raised(status);
  return "ended the process with status " + std::to_string(status);
}

enum class Got { kAll, kEnded, kTimedOut };

// Reads exactly `size` bytes of the reply, or says why not by the deadline.
Got ReadReply(GuardedCode &code, void *data, size_t size, DWORD milliseconds) {
  char *p = static_cast<char *>(data);
  DWORD start = GetTickCount();
  while (size) {
    DWORD available = 0;
    if (!PeekNamedPipe(code.replies, nullptr, 0, nullptr, &available, nullptr)) return Got::kEnded;
    if (available) {
      DWORD got = 0;
      DWORD want = available < size ? available : DWORD(size);
      if (!ReadFile(code.replies, p, want, &got, nullptr) || got == 0) return Got::kEnded;
      p += got, size -= got;
      continue;
    }
    if (GetTickCount() - start >= milliseconds) return Got::kTimedOut;
    WaitForSingleObject(code.process.hProcess, 1);
  }
  return Got::kAll;
}

// The reply to one step, or the failure of the step named `what`.
bool Reply(GuardedCode &code, const std::string &what, DWORD milliseconds, WireReply &reply, std::string &failure) {
  Got got = ReadReply(code, &reply, sizeof reply, milliseconds);
  if (got == Got::kAll && reply.status != kWireRaised) return true;
  if (got == Got::kAll) failure = what + " " + Raised(reply.value);
  else if (got == Got::kTimedOut)
    failure = what + " did not return within " + std::to_string(milliseconds / 1000) + " seconds; skintool stopped it";
  else failure = what + " " + Ended(code);
  Stop(code);
  return false;
}

std::string ProgramPath() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self = length > 0 && length < MAX_PATH ? std::string(path, length) : "";
  size_t slash = self.find_last_of("\\/");
  // skintool.exe itself, or the one beside a test program that links its
  // commands.
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "skintool.exe";
}

std::string FullPath(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

bool Start(const std::string &dll, GuardedCode &code, std::string &error) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE theirRequests = nullptr, theirReplies = nullptr;
  if (!CreatePipe(&theirRequests, &code.requests, &inherited, 0)) {
    error = "cannot make a pipe (" + SystemReason(GetLastError()) + ")";
    return false;
  }
  if (!CreatePipe(&code.replies, &theirReplies, &inherited, 0)) {
    error = "cannot make a pipe (" + SystemReason(GetLastError()) + ")";
    CloseHandle(theirRequests);
    return false;
  }
  SetHandleInformation(code.requests, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(code.replies, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                           nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = theirRequests;
  startup.hStdOutput = theirReplies;
  startup.hStdError = nul;
  std::string program = ProgramPath();
  std::string line = "\"" + program + "\" " + kServeLibraryCommand + " \"" + FullPath(dll) + "\"";
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back('\0');
  BOOL started = CreateProcessA(program.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &startup, &code.process);
  DWORD startError = GetLastError();
  CloseHandle(theirRequests);
  CloseHandle(theirReplies);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    code.process = PROCESS_INFORMATION();
    error = "cannot start " + program + " to run its code (" + SystemReason(startError) + ")";
    Stop(code);
    return false;
  }
  TrackChildProcess(code.process.hProcess);
  code.running = true;
  return true;
}

bool Load(const Library &library, void *&opaque, std::string &error) {
  if (!library.isPe) {
    error = library.path + ": a .res file has no code to run; this needs the DLL (or the native build)";
    return false;
  }
  GuardedCode *code = new GuardedCode;
  std::string failure;
  WireReply reply;
  if (!Start(library.path, *code, failure)) {
    error = library.path + ": " + failure;
  } else if (!Reply(*code, "loading it (its DllMain)", kLoadMilliseconds, reply, failure)) {
    error = library.path + ": " + failure;
  } else if (reply.status == kWireNotLoaded && reply.value >= 0x80000000u) {
    // The loader caught what the library's DllMain raised.
    error = library.path + ": loading it (its DllMain) " + Raised(reply.value);
  } else if (reply.status == kWireNotLoaded) {
    error = library.path + ": does not load (" + SystemReason(reply.value) + ")";
  } else if (reply.status != kWireLoaded) {
    error = library.path + ": loading it gave an answer skintool cannot read";
  } else {
    code->exports = reply.value;
    opaque = code;
    return true;
  }
  Stop(*code);
  delete code;
  return false;
}

bool HasSkinExports(void *opaque) { return (static_cast<GuardedCode *>(opaque)->exports & 3u) == 3u; }

std::string Call(const char *name, DWORD id) { return std::string(name) + "(" + std::to_string(id) + ")"; }

// Sends one request and takes its reply; false with `failure` set, the
// process stopped, when the call did not come back.
bool Ask(GuardedCode &code, const WireRequest &request, const std::string &what, WireReply &reply,
         std::string &failure) {
  DWORD written = 0;
  if (!code.running) {
    failure = what + " not called: the library's process has ended";
    return false;
  }
  if (!WriteFile(code.requests, &request, sizeof request, &written, nullptr) || written != sizeof request) {
    failure = what + " " + Ended(code);
    Stop(code);
    return false;
  }
  return Reply(code, what, kCallMilliseconds, reply, failure);
}

bool Unreadable(GuardedCode &code, const std::string &what, std::string &failure) {
  failure = what + " gave an answer skintool cannot read";
  Stop(code);
  return false;
}

bool CallGetPngSkin(void *opaque, DWORD id, HBITMAP &bitmap, std::string &failure) {
  GuardedCode &code = *static_cast<GuardedCode *>(opaque);
  std::string what = Call("GetPNGSkin", id);
  WireRequest request = {kWireGetPngSkin, id, {0, 0, 0, 0}};
  WireReply reply;
  bitmap = nullptr;
  if (!Ask(code, request, what, reply, failure)) return false;
  if (reply.status == kWireNoBitmap) return true;
  if (reply.status == kWireNotDib) {
    bitmap = CreateBitmap(1, 1, 1, 1, nullptr);  // a device-dependent bitmap, as the library gave
    return true;
  }
  if (reply.status == kWireTooLarge) {
    failure = what + " gave a bitmap of " + std::to_string(reply.width) + " x " + std::to_string(reply.height) +
              " at " + std::to_string(reply.bitCount) + " bits, larger than any skin image by far";
    Stop(code);
    return false;
  }
  if (reply.status != kWireBitmap) return Unreadable(code, what, failure);
  // A DIB section's rows are whole 32-bit words; anything else is not one.
  static const uint32_t kBitCounts[] = {1, 4, 8, 16, 24, 32};
  bool knownDepth = false;
  for (uint32_t b : kBitCounts) knownDepth = knownDepth || reply.bitCount == b;
  int64_t rows = reply.height < 0 ? -int64_t(reply.height) : int64_t(reply.height);
  if (!knownDepth || reply.width <= 0 || reply.width > kWireMaxSide || rows == 0 || rows > kWireMaxSide ||
      reply.widthBytes != (uint64_t(reply.width) * reply.bitCount + 31) / 32 * 4 ||
      uint64_t(reply.size) != uint64_t(reply.widthBytes) * uint64_t(rows) || reply.size > kWireMaxBits)
    return Unreadable(code, what, failure);
  std::vector<char> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  BITMAPINFO *info = reinterpret_cast<BITMAPINFO *>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = reply.width;
  info->bmiHeader.biHeight = -LONG(rows);  // the rows in the order they came
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = WORD(reply.bitCount);
  info->bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP made = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!made || !bits) {
    if (made) DeleteObject(made);
    failure = what + " gave a bitmap skintool cannot hold (" + SystemReason(GetLastError()) + ")";
    Stop(code);
    return false;
  }
  Got got = ReadReply(code, bits, reply.size, kCallMilliseconds);
  if (got != Got::kAll) {
    DeleteObject(made);
    failure = what + (got == Got::kTimedOut ? " sent its bitmap too slowly" : " " + Ended(code));
    Stop(code);
    return false;
  }
  bitmap = made;
  return true;
}

bool CallGetRectangle(void *opaque, DWORD id, RECT &rect, std::string &failure) {
  GuardedCode &code = *static_cast<GuardedCode *>(opaque);
  std::string what = Call("GetRectangle", id);
  WireRequest request = {kWireGetRectangle, id, {rect.left, rect.top, rect.right, rect.bottom}};
  WireReply reply;
  if (!Ask(code, request, what, reply, failure)) return false;
  if (reply.status != kWireRect) return Unreadable(code, what, failure);
  rect = {reply.rect[0], reply.rect[1], reply.rect[2], reply.rect[3]};
  return true;
}

void Release(void *opaque) {
  GuardedCode *code = static_cast<GuardedCode *>(opaque);
  Stop(*code);
  delete code;
}

// The library mapped as a data file, so that none of its code runs and no
// import is resolved, its resources served by our own skin code: the checks
// that come before the library's code runs, and check --no-run.
bool LoadAsData(const Library &library, void *&code, std::string &error) {
  if (!library.isPe) {
    error = library.path + ": a .res file is read natively only";
    return false;
  }
  HMODULE module =
      LoadLibraryExA(FullPath(library.path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    error = library.path + ": its resources cannot be read (" + SystemReason(GetLastError()) + ")";
    return false;
  }
  code = module;
  return true;
}

void ReleaseData(void *code) { FreeLibrary(static_cast<HMODULE>(code)); }

const LibraryRunner kDataFileRunner = {LoadAsData,  LinkedSkinHasExports, LinkedGetPngSkin, LinkedGetRectangle,
                                       ReleaseData, false,                nullptr};

const LibraryRunner kGuardedRunner = {Load,    HasSkinExports, CallGetPngSkin, CallGetRectangle,
                                      Release, true,           &kDataFileRunner};

}  // namespace

const LibraryRunner &SkintoolLibraryRunner() { return kGuardedRunner; }

const LibraryRunner &SkintoolDataRunner() { return kDataFileRunner; }
