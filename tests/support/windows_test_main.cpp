// The test program's entry point on Windows. googletest keeps its
// per-thread state there (SCOPED_TRACE, the result reporter) with a watcher
// thread for each thread that touches it, which waits for that thread's end
// and then lets the state go. The main thread's watcher would still be
// waiting when the process ends, and Wine, ending a thread that waits in
// its server, now and then faults in the thread's signal handler: the
// process, its tests passed, prints "Segmentation fault" and fails. So the
// tests run on a thread of their own, and the process ends only once that
// thread's watcher is done too: no thread is left for the end to stop.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

namespace {

DWORD WINAPI RunTests(LPVOID) { return DWORD(RUN_ALL_TESTS()); }

// Every other thread of the process, ended of itself (a watcher ends once
// the thread it watches has).
void WaitForTheOtherThreads() {
  const DWORD kEachMilliseconds = 10000;  // a watcher's work is a few frees
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
    if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID)) {
      WaitForSingleObject(thread, kEachMilliseconds);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  HANDLE tests = CreateThread(nullptr, 0, RunTests, nullptr, 0, nullptr);
  if (!tests) return RUN_ALL_TESTS();
  DWORD status = 1;
  WaitForSingleObject(tests, INFINITE);
  GetExitCodeThread(tests, &status);
  CloseHandle(tests);
  WaitForTheOtherThreads();
  return int(status);
}
