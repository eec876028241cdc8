#include "tools/skintool/temporaries.h"

#include <algorithm>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#elif !defined(__wasi__)
#include <signal.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32) || !defined(__wasi__)
// Changed only while interruptions are blocked (natively) or under the lock
// the console handler takes (Windows), so the handler never sees it half
// changed; the handler itself only reads it.
std::vector<std::string> &Tracked() {
  static std::vector<std::string> *tracked = new std::vector<std::string>;  // never destroyed under a handler
  return *tracked;
}
#endif

#if defined(_WIN32)

CRITICAL_SECTION &Lock() {
  static CRITICAL_SECTION lock;
  static bool ready = (InitializeCriticalSection(&lock), true);
  (void)ready;
  return lock;
}

std::vector<HANDLE> &Children() {
  static std::vector<HANDLE> *children = new std::vector<HANDLE>;
  return *children;
}

BOOL WINAPI OnConsoleControl(DWORD) {
  EnterCriticalSection(&Lock());
  // A library a child has loaded cannot be deleted until the child is gone.
  for (HANDLE child : Children()) {
    TerminateProcess(child, 1);
    WaitForSingleObject(child, 5000);
  }
  const std::vector<std::string> &tracked = Tracked();
  static wchar_t wide[32768];  // the paths are UTF-8, as everywhere
  for (size_t i = tracked.size(); i-- > 0;) {
    const std::string &path = tracked[i];
    int length = path.size() < 32768 ? MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide, 32767) : 0;
    if (length <= 0) continue;
    wide[length] = L'\0';
    if (!DeleteFileW(wide)) RemoveDirectoryW(wide);
  }
  // Held until the process ends, so that no temporary is made after.
  return FALSE;  // the next handler, the system's, ends the process
}

void Change(bool add, const std::string &path) {
  static bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
  (void)installed;
  EnterCriticalSection(&Lock());
  std::vector<std::string> &tracked = Tracked();
  if (add) tracked.push_back(path);
  else tracked.erase(std::remove(tracked.begin(), tracked.end(), path), tracked.end());
  LeaveCriticalSection(&Lock());
}

void ChangeChild(bool add, HANDLE process) {
  static bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
  (void)installed;
  EnterCriticalSection(&Lock());
  std::vector<HANDLE> &children = Children();
  if (add) children.push_back(process);
  else children.erase(std::remove(children.begin(), children.end(), process), children.end());
  LeaveCriticalSection(&Lock());
}

#elif !defined(__wasi__)

const int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t InterruptionSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kInterruptions) sigaddset(&set, s);
  return set;
}

// unlink, rmdir, signal and raise only: each safe in a handler.
void OnInterruption(int signal) {
  const std::vector<std::string> &tracked = Tracked();
  for (size_t i = tracked.size(); i-- > 0;)
    if (unlink(tracked[i].c_str()) != 0) rmdir(tracked[i].c_str());
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered, with the default action, once this returns
}

void InstallHandlers() {
  for (int s : kInterruptions) {
    struct sigaction old;
    // An interruption the caller chose to ignore (nohup) stays ignored.
    if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnInterruption;
    action.sa_mask = InterruptionSet();
    sigaction(s, &action, nullptr);
  }
}

void Change(bool add, const std::string &path) {
  static bool installed = (InstallHandlers(), true);
  (void)installed;
  sigset_t set = InterruptionSet(), old;
  sigprocmask(SIG_BLOCK, &set, &old);
  std::vector<std::string> &tracked = Tracked();
  if (add) tracked.push_back(path);
  else tracked.erase(std::remove(tracked.begin(), tracked.end(), path), tracked.end());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

#else

void Change(bool, const std::string &) {}  // WASI: no interruptions to catch

#endif

#if !defined(_WIN32) && !defined(__wasi__)
sigset_t heldFrom;
int holds = 0;
#endif

}  // namespace

std::string TemporaryNameBeside(const std::string &target, unsigned serial) {
#if defined(_WIN32)
  unsigned process = unsigned(_getpid());
#elif defined(__wasi__)
  unsigned process = 0;  // one process only; the serial keeps names apart
#else
  unsigned process = unsigned(getpid());
#endif
  std::string path = target;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  size_t slash = path.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return dir + ".skintool-" + std::to_string(process) + "-" + std::to_string(serial) + ".tmp";
}

void TrackTemporary(const std::string &path) { Change(true, path); }

#if defined(_WIN32)
void TrackChildProcess(void *process) { ChangeChild(true, process); }

void ForgetChildProcess(void *process) { ChangeChild(false, process); }
#endif

void ForgetTemporary(const std::string &path) { Change(false, path); }

void HoldInterruptions() {
#if defined(_WIN32)
  EnterCriticalSection(&Lock());  // the console's handler waits for the release
#elif !defined(__wasi__)
  if (holds++ > 0) return;
  sigset_t set = InterruptionSet();
  sigprocmask(SIG_BLOCK, &set, &heldFrom);
#endif
}

void ReleaseInterruptions() {
#if defined(_WIN32)
  LeaveCriticalSection(&Lock());
#elif !defined(__wasi__)
  if (holds == 0 || --holds > 0) return;
  sigprocmask(SIG_SETMASK, &heldFrom, nullptr);
#endif
}
