// skintool.exe's runner: the library's code runs in a process of its own
// (library_server_windows.cpp), in a job that ends whatever the library
// starts, each step within a time limit. A crash, a hang, an early end, a
// process started, output written, or a result that breaks the host's call
// (library_wire.h judges those) is the finding of the step it happened in,
// and the process is gone before the library's file is touched again.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tools/skinkit/linked_skin.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skintool/library_runner.h"
#include "tools/skintool/library_wire.h"
#include "tools/skintool/temporaries.h"

namespace {

// The contract's limits; starting the process counts towards loading.
const DWORD kLoadMilliseconds = kCodeLoadMilliseconds;
const DWORD kCallMilliseconds = kCodeCallMilliseconds;

struct GuardedCode {
  PROCESS_INFORMATION process = {};
  HANDLE job = nullptr;                          // the process and every one it starts
  HANDLE requests = nullptr, replies = nullptr;  // our ends of the pipes
  HANDLE output = nullptr;  // what the process writes to its standard output and error
  uint64_t written = 0;     // bytes of it, of which the first few are kept
  std::string firstWritten;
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

// UTF-8, as the portable code holds paths, to the system's UTF-16; a name
// that is no UTF-8 is taken in the ANSI code page, as the C runtime's
// arguments come.
std::wstring Wide(const std::string &text) {
  for (UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
    DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int units = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
    if (units <= 0 && !text.empty()) continue;
    std::wstring wide(size_t(units), L'\0');
    if (units > 0) MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), &wide[0], units);
    return wide;
  }
  return std::wstring();
}

std::string Narrow(const std::wstring &wide) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &text[0], bytes, nullptr, nullptr);
  return text;
}

std::string SystemReason(DWORD error) {
  wchar_t text[256] = L"";
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text / sizeof text[0], nullptr);
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ' ||
                        text[length - 1] == L'.'))
    --length;
  return "error " + std::to_string(error) + (length ? ": " + Narrow(std::wstring(text, length)) : std::string());
}

void Stop(GuardedCode &code) {
  if (code.job) TerminateJobObject(code.job, 1);
  if (code.process.hProcess) {
    TerminateProcess(code.process.hProcess, 1);
    // Gone before the library's file is moved or removed.
    WaitForSingleObject(code.process.hProcess, kCallMilliseconds);
    ForgetChildProcess(code.process.hProcess);
    CloseHandle(code.process.hProcess);
    CloseHandle(code.process.hThread);
  }
  if (code.job) CloseHandle(code.job);  // and with it anything left of it
  if (code.requests) CloseHandle(code.requests);
  if (code.replies) CloseHandle(code.replies);
  if (code.output) CloseHandle(code.output);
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

const size_t kWrittenShown = 60;

// Takes what the process wrote so far, so that it never waits on a full pipe.
void DrainOutput(GuardedCode &code) {
  char chunk[4096];
  DWORD available = 0, got = 0;
  while (PeekNamedPipe(code.output, nullptr, 0, nullptr, &available, nullptr) && available &&
         ReadFile(code.output, chunk, sizeof chunk < available ? sizeof chunk : available, &got, nullptr) && got) {
    code.written += got;
    size_t room = kWrittenShown - code.firstWritten.size();
    code.firstWritten.append(chunk, got < room ? got : room);
  }
}

// Reads exactly `size` bytes of the reply, or says why not by the deadline.
// The process's end is an end even while another holds the pipe open.
Got ReadReply(GuardedCode &code, void *data, size_t size, DWORD milliseconds) {
  char *p = static_cast<char *>(data);
  DWORD start = GetTickCount();
  bool ended = false;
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
    if (ended) return Got::kEnded;  // nothing came after its end
    if (GetTickCount() - start >= milliseconds) return Got::kTimedOut;
    DrainOutput(code);
    ended = WaitForSingleObject(code.process.hProcess, 1) == WAIT_OBJECT_0;
  }
  return Got::kAll;
}

// Processes the library started: none belongs to a skin.
DWORD StartedProcesses(GuardedCode &code) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  if (!QueryInformationJobObject(code.job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                 nullptr))
    return 0;
  return accounting.TotalProcesses > 1 ? accounting.TotalProcesses - 1 : 0;
}

// The reply to one step, or the failure of the step named `what`.
bool Reply(GuardedCode &code, const std::string &what, DWORD milliseconds, WireReply &reply, CodeFault &failure) {
  Got got = ReadReply(code, &reply, sizeof reply, milliseconds);
  DWORD started = StartedProcesses(code);
  DrainOutput(code);  // what it wrote before it replied is in the pipe by now
  if (code.written) {
    // No messages, no logging: a skin's outcomes are its results.
    failure = {Rule::kCodeWritesNothing,
               what + " wrote " + std::to_string(code.written) + " bytes to its standard output or error, \"" +
                   EscapedText(code.firstWritten) + (code.written > code.firstWritten.size() ? "...\"" : "\"") +
                   "; a skin writes nothing"};
  } else if (started) {
    failure = {Rule::kCodeStartsNoProcess,
               what + " started " + (started == 1 ? "a process" : std::to_string(started) + " processes") +
                   "; skintool ended " + (started == 1 ? "it" : "them") + ", as a skin starts none"};
  } else if (got == Got::kAll && reply.status != kWireRaised) {
    return true;
  } else if (got == Got::kAll) {
    failure = {Rule::kCodeNoException, what + " " + Raised(reply.value)};
  } else if (got == Got::kTimedOut) {
    failure = {Rule::kCodeReturns,
               what + " did not return within " + std::to_string(milliseconds / 1000) + " seconds; skintool stopped it"};
  } else {
    failure = {Rule::kCodeNoException, what + " " + Ended(code)};
  }
  Stop(code);
  return false;
}

std::string SystemReasonOf(const char *doing, DWORD error) { return std::string(doing) + " (" + SystemReason(error) + ")"; }

// What a Win32 call that fills a buffer of wide characters gave, grown until
// it fits, up to the longest path Windows takes.
template <typename Fill>
std::wstring Filled(Fill fill) {
  for (DWORD room = MAX_PATH; room <= 65536; room *= 2) {
    std::wstring buffer(room, L'\0');
    DWORD length = fill(&buffer[0], room);
    if (length == 0) return std::wstring();
    if (length < room) return buffer.substr(0, length);
  }
  return std::wstring();
}

// skintool.exe itself, or the one beside a test program that links its
// commands.
std::wstring ProgramPath() {
  std::wstring self = Filled([](wchar_t *buffer, DWORD room) { return GetModuleFileNameW(nullptr, buffer, room); });
  size_t slash = self.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : self.substr(0, slash + 1)) + L"skintool.exe";
}

std::wstring FullPath(const std::string &path) {
  std::wstring wide = Wide(path);
  for (wchar_t &c : wide)
    if (c == L'/') c = L'\\';
  std::wstring full = Filled([&](wchar_t *buffer, DWORD room) { return GetFullPathNameW(wide.c_str(), room, buffer, nullptr); });
  return full.empty() ? wide : full;
}

// A job that ends every process in it when its last handle goes, ours, so
// that nothing the library starts outlives the check, even a killed one.
HANDLE KillingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// The process, in its job, with the two pipes it is told of by handle value,
// standard input from NUL and its output and error into a pipe of their
// own; false with `error` set. Detached: with no console, no console host
// is started for it, into its job.
bool Start(GuardedCode &code, std::string &error) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE theirRequests = nullptr, theirReplies = nullptr;
  if (!CreatePipe(&theirRequests, &code.requests, &inherited, 0)) {
    error = SystemReasonOf("cannot make a pipe", GetLastError());
    return false;
  }
  // Room for a skin image's rows at once.
  if (!CreatePipe(&code.replies, &theirReplies, &inherited, 1 << 20)) {
    error = SystemReasonOf("cannot make a pipe", GetLastError());
    CloseHandle(theirRequests);
    return false;
  }
  HANDLE theirOutput = nullptr;
  if (!CreatePipe(&code.output, &theirOutput, &inherited, 1 << 16)) {
    error = SystemReasonOf("cannot make a pipe", GetLastError());
    CloseHandle(theirRequests);
    CloseHandle(theirReplies);
    return false;
  }
  SetHandleInformation(code.requests, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(code.replies, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(code.output, HANDLE_FLAG_INHERIT, 0);
  // The session's desktop made now, by us: Wine starts a process for it
  // the first time one needs it, which must not be counted as the library's.
  GetDesktopWindow();
  code.job = KillingJob();
  DWORD jobError = GetLastError();
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                           nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = startup.hStdError = theirOutput;
  std::wstring program = ProgramPath();
  std::wstring line = L"\"" + program + L"\" " + Wide(kServeLibraryCommand) + L" " +
                      std::to_wstring(uintptr_t(theirRequests)) + L" " + std::to_wstring(uintptr_t(theirReplies));
  BOOL started = FALSE;
  DWORD startError = 0;
  if (code.job && nul != INVALID_HANDLE_VALUE) {
    started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, DETACHED_PROCESS | CREATE_SUSPENDED,
                             nullptr, nullptr, &startup, &code.process);
    startError = GetLastError();
  }
  CloseHandle(theirRequests);
  CloseHandle(theirReplies);
  CloseHandle(theirOutput);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!code.job) {
    error = SystemReasonOf("cannot make a job to run its code in", jobError);
  } else if (!started) {
    code.process = PROCESS_INFORMATION();
    error = "cannot start " + Narrow(program) + " to run its code (" + SystemReason(startError) + ")";
  } else if (!AssignProcessToJobObject(code.job, code.process.hProcess)) {
    error = SystemReasonOf("cannot put the process that runs its code in a job of its own", GetLastError());
  } else {
    TrackChildProcess(code.process.hProcess);
    ResumeThread(code.process.hThread);
    code.running = true;
    return true;
  }
  Stop(code);
  return false;
}

// The full path, as UTF-16, is the first request.
bool SendPath(GuardedCode &code, const std::string &dll, CodeFault &fault) {
  std::wstring path = FullPath(dll);
  WireRequest request = {kWireLoad, uint32_t(path.size()), {0, 0, 0, 0}};
  DWORD written = 0;
  if (path.empty() || path.size() > kWireMaxPathUnits) {
    fault = {Rule::kLoads, "its path is too long to load"};
    return false;
  }
  std::vector<char> message(sizeof request + path.size() * sizeof(wchar_t));
  memcpy(message.data(), &request, sizeof request);
  memcpy(message.data() + sizeof request, path.data(), path.size() * sizeof(wchar_t));
  if (!WriteFile(code.requests, message.data(), DWORD(message.size()), &written, nullptr) || written != message.size()) {
    // Before the path is taken, no code of the library has run.
    fault = {Rule::kLoads, "loading it (its DllMain) " + Ended(code)};
    return false;
  }
  return true;
}

// The names GetProcAddress finds no export under, of those a skin exports.
std::string Unfound(uint32_t exports) {
  const std::pair<uint32_t, const char *> names[] = {{kWireHasGetMarksCount, "GetMarksCount"},
                                                     {kWireHasGetPngSkin, "GetPNGSkin"},
                                                     {kWireHasGetRectangle, "GetRectangle"}};
  std::string list;
  for (const auto &n : names)
    if (!(exports & n.first)) list += (list.empty() ? "" : ", ") + std::string(n.second);
  return list;
}

bool Load(const Library &library, void *&opaque, CodeFault &fault) {
  if (!library.isPe) {
    fault = {Rule::kLoads, "a .res file has no code to run; this needs the DLL (or the native build)"};
    return false;
  }
  GuardedCode *code = new GuardedCode;
  std::string started;
  WireReply reply;
  if (!Start(*code, started)) {
    fault = {Rule::kLoads, started};
  } else if (!SendPath(*code, library.path, fault) ||
             !Reply(*code, "loading it (its DllMain)", kLoadMilliseconds, reply, fault)) {
    // `fault` says what happened.
  } else if (reply.status == kWireNotLoaded && reply.value >= 0x80000000u) {
    // The loader caught what the library's DllMain raised.
    fault = {Rule::kCodeNoException, "loading it (its DllMain) " + Raised(reply.value)};
  } else if (reply.status == kWireNotLoaded) {
    fault = {Rule::kLoads, "does not load (" + SystemReason(reply.value) + ")"};
  } else if (reply.status != kWireLoaded || (reply.value & ~kWireHasSkinExports)) {
    fault = {Rule::kLoads, "loading it gave an answer skintool cannot read"};
  } else if (DetectKind(library) == LibraryKind::kSkin && reply.value != kWireHasSkinExports) {
    // The data checks found them in the table; the loader's search does not.
    fault = {Rule::kExports, "its exports cannot be called: GetProcAddress finds no " + Unfound(reply.value) +
                                 ", as the host calls it (the export names must be in ascending order)"};
  } else {
    code->exports = reply.value;
    opaque = code;
    return true;
  }
  Stop(*code);
  delete code;
  return false;
}

bool HasSkinExports(void *opaque) {
  return (static_cast<GuardedCode *>(opaque)->exports & kWireHasSkinExports) == kWireHasSkinExports;
}

std::string Call(const char *name, DWORD id) { return std::string(name) + "(" + std::to_string(id) + ")"; }

// Sends one request and takes its reply; false with `failure` set, the
// process stopped, when the call did not come back.
bool Ask(GuardedCode &code, const WireRequest &request, const std::string &what, WireReply &reply,
         CodeFault &failure) {
  DWORD written = 0;
  if (!code.running) {
    failure = {Rule::kCodeNoException, what + " not called: the library's process has ended"};
    return false;
  }
  if (!WriteFile(code.requests, &request, sizeof request, &written, nullptr) || written != sizeof request) {
    failure = {Rule::kCodeNoException, what + " " + Ended(code)};
    Stop(code);
    return false;
  }
  return Reply(code, what, kCallMilliseconds, reply, failure);
}

// False, the process stopped, unless the reply is usable.
bool Judged(GuardedCode &code, WireVerdict verdict, const std::string &what, const CodeFault &fault,
            CodeFault &failure) {
  if (verdict == WireVerdict::kUsable) return true;
  failure = verdict == WireVerdict::kFault ? CodeFault{fault.rule, what + " " + fault.text}
                                           : CodeFault{Rule::kLoads, what + " gave an answer skintool cannot read"};
  Stop(code);
  return false;
}

bool CallGetPngSkin(void *opaque, DWORD id, HBITMAP &bitmap, CodeFault &failure) {
  GuardedCode &code = *static_cast<GuardedCode *>(opaque);
  std::string what = Call("GetPNGSkin", id);
  CodeFault fault;
  WireRequest request = {kWireGetPngSkin, id, {0, 0, 0, 0}};
  WireReply reply;
  bitmap = nullptr;
  if (!Ask(code, request, what, reply, failure) || !Judged(code, JudgeBitmapReply(reply, fault), what, fault, failure))
    return false;
  if (reply.status == kWireNoBitmap) return true;
  if (reply.status == kWireNotDib) {
    bitmap = CreateBitmap(1, 1, 1, 1, nullptr);  // a device-dependent bitmap, as the library gave
    return true;
  }
  std::vector<char> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  BITMAPINFO *info = reinterpret_cast<BITMAPINFO *>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = reply.width;
  info->bmiHeader.biHeight = -LONG(reply.height);  // the rows in the order they came, which the host reads
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = WORD(reply.bitCount);
  info->bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP made = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!made || !bits) {
    if (made) DeleteObject(made);
    failure = {Rule::kLoads, what + " gave a bitmap skintool cannot hold (" + SystemReason(GetLastError()) + ")"};
    Stop(code);
    return false;
  }
  Got got = ReadReply(code, bits, reply.size, kCallMilliseconds);
  if (got != Got::kAll) {
    DeleteObject(made);
    failure = got == Got::kTimedOut ? CodeFault{Rule::kCodeReturns, what + " sent its bitmap too slowly"}
                                    : CodeFault{Rule::kCodeNoException, what + " " + Ended(code)};
    Stop(code);
    return false;
  }
  bitmap = made;
  return true;
}

bool CallGetRectangle(void *opaque, DWORD id, RECT &rect, CodeFault &failure) {
  GuardedCode &code = *static_cast<GuardedCode *>(opaque);
  std::string what = Call("GetRectangle", id);
  CodeFault fault;
  WireRequest request = {kWireGetRectangle, id, {rect.left, rect.top, rect.right, rect.bottom}};
  WireReply reply;
  if (!Ask(code, request, what, reply, failure) || !Judged(code, JudgeRectReply(reply, fault), what, fault, failure))
    return false;
  rect = {reply.rect[0], reply.rect[1], reply.rect[2], reply.rect[3]};
  return true;
}

bool CallGetMarksCount(void *opaque, DWORD id, DWORD &count, CodeFault &failure) {
  GuardedCode &code = *static_cast<GuardedCode *>(opaque);
  std::string what = Call("GetMarksCount", id);
  WireRequest request = {kWireGetMarksCount, id, {0, 0, 0, 0}};
  WireReply reply;
  if (!Ask(code, request, what, reply, failure) || !Judged(code, JudgeCountReply(reply), what, CodeFault(), failure))
    return false;
  count = reply.value;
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
bool LoadAsData(const Library &library, void *&code, CodeFault &fault) {
  if (!library.isPe) {
    fault = {Rule::kLoads, "a .res file is read natively only"};
    return false;
  }
  HMODULE module =
      LoadLibraryExW(FullPath(library.path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    fault = {Rule::kLoads, "its resources cannot be read (" + SystemReason(GetLastError()) + ")"};
    return false;
  }
  code = module;
  return true;
}

void ReleaseData(void *code) { FreeLibrary(static_cast<HMODULE>(code)); }

const LibraryRunner kDataFileRunner = {LoadAsData,          LinkedSkinHasExports, LinkedGetPngSkin, LinkedGetRectangle,
                                       LinkedGetMarksCount, ReleaseData,          false,            nullptr};

const LibraryRunner kGuardedRunner = {Load,    HasSkinExports, CallGetPngSkin,    CallGetRectangle, CallGetMarksCount,
                                      Release, true,           &kDataFileRunner};

}  // namespace

const LibraryRunner &SkintoolLibraryRunner() { return kGuardedRunner; }

const LibraryRunner &SkintoolDataRunner() { return kDataFileRunner; }
