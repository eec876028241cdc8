// The loaded brevane.dll under load: ten thousand GetPNGSkin calls leave no
// GDI object and no heap memory behind, and eight threads decoding at once
// get exactly the bitmaps of a single-threaded run. Windows build only (run
// under Wine).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "tests/support/skin_library.h"

namespace {

const DWORD kSkinIds[] = {25000, 25001, 25002, 25017};

// Live GDI objects of the process. GetGuiResources answers on Windows;
// Wine's is a stub that always says 0, so there every handle value with
// upper 16 bits 0 is probed instead: Wine takes the low 16 bits as the
// table index and accepts such a handle for whatever generation the entry
// has, so this counts every live object (bitmaps, DCs, brushes...) once.
unsigned GdiObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0) return reported;
  unsigned live = 0;
  for (ULONG_PTR handle = 1; handle <= 0xFFFF; ++handle)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(handle)) != 0) ++live;
  return live;
}

// Bytes in busy blocks of the process heap, where the decoder allocates.
SIZE_T ProcessHeapBusyBytes() {
  HANDLE heap = GetProcessHeap();
  PROCESS_HEAP_ENTRY entry;
  entry.lpData = nullptr;
  SIZE_T busy = 0;
  HeapLock(heap);
  while (HeapWalk(heap, &entry))
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
  HeapUnlock(heap);
  return busy;
}

// The meaningful bytes of every row of a DIB section; empty when it is none.
std::vector<BYTE> SectionBytes(HBITMAP bitmap) {
  std::vector<BYTE> bytes;
  DIBSECTION ds;
  if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits) return bytes;
  const size_t rowBytes = (size_t(ds.dsBm.bmWidth) * ds.dsBm.bmBitsPixel + 7) / 8;
  const BYTE *bits = static_cast<const BYTE *>(ds.dsBm.bmBits);
  for (LONG y = 0; y < ds.dsBm.bmHeight; ++y)
    bytes.insert(bytes.end(), bits + size_t(y) * ds.dsBm.bmWidthBytes,
                 bits + size_t(y) * ds.dsBm.bmWidthBytes + rowBytes);
  return bytes;
}

class WineStress : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(lib.module, nullptr) << "brevane.dll not loaded";
    ASSERT_NE(lib.GetPNGSkin, nullptr);
    // The first calls set up the screen DC and GDI's own caches; only what
    // follows them is measured.
    for (DWORD id : kSkinIds) {
      HBITMAP bitmap = lib.GetPNGSkin(nullptr, id);
      ASSERT_NE(bitmap, nullptr) << id;
      DeleteObject(bitmap);
    }
  }
  const SkinLibrary &lib = TheSkinLibrary();
};

TEST_F(WineStress, TenThousandCallsLeaveNoGdiObjectAndNoHeapGrowth) {
  const unsigned gdiBefore = GdiObjects();
  const SIZE_T heapBefore = ProcessHeapBusyBytes();
  unsigned failed = 0, notDeleted = 0;
  for (unsigned i = 0; i < 10000; ++i) {
    HBITMAP bitmap = lib.GetPNGSkin(nullptr, kSkinIds[i % 4]);
    if (!bitmap) {
      ++failed;
      continue;
    }
    if (!DeleteObject(bitmap)) ++notDeleted;
  }
  const unsigned gdiAfter = GdiObjects();
  const SIZE_T heapAfter = ProcessHeapBusyBytes();
  printf("[ stress   ] GDI objects %u -> %u, process heap busy bytes %lu -> %lu\n", gdiBefore,
         gdiAfter, (unsigned long)heapBefore, (unsigned long)heapAfter);
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(notDeleted, 0u);
  EXPECT_GT(gdiBefore, 0u) << "no way to count GDI objects here";
  EXPECT_EQ(gdiAfter, gdiBefore);
  // One leaked row buffer per call would be 10000 blocks of at least 600
  // bytes; 64 KB leaves room for the runtime's own bookkeeping only.
  EXPECT_LE(heapAfter, heapBefore + 64 * 1024);
}

struct ThreadWork {
  const SkinLibrary *lib;
  HANDLE start;
  const std::vector<BYTE> *reference;  // one per id of kSkinIds
  LONG mismatches;
  LONG failures;
};

const unsigned kThreads = 8;
const unsigned kRounds = 25;

DWORD WINAPI DecodeAll(LPVOID param) {
  ThreadWork *work = static_cast<ThreadWork *>(param);
  WaitForSingleObject(work->start, INFINITE);
  for (unsigned round = 0; round < kRounds; ++round)
    for (unsigned k = 0; k < 4; ++k) {
      HBITMAP bitmap = work->lib->GetPNGSkin(nullptr, kSkinIds[(k + round) % 4]);
      if (!bitmap) {
        InterlockedIncrement(&work->failures);
        continue;
      }
      if (SectionBytes(bitmap) != work->reference[(k + round) % 4])
        InterlockedIncrement(&work->mismatches);
      DeleteObject(bitmap);
    }
  return 0;
}

// Eight threads at once over all four images; false when a thread could
// not be started.
bool RunThreads(ThreadWork *work) {
  work->start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!work->start) return false;
  HANDLE threads[kThreads];
  unsigned started = 0;
  for (; started < kThreads; ++started) {
    threads[started] = CreateThread(nullptr, 0, DecodeAll, work, 0, nullptr);
    if (!threads[started]) break;
  }
  SetEvent(work->start);  // all of them go at once
  WaitForMultipleObjects(started, threads, TRUE, INFINITE);
  for (unsigned t = 0; t < started; ++t) CloseHandle(threads[t]);
  CloseHandle(work->start);
  return started == kThreads;
}

TEST_F(WineStress, EightThreadsAtOnceGetTheSingleThreadedBitmaps) {
  std::vector<BYTE> reference[4];
  for (unsigned k = 0; k < 4; ++k) {
    HBITMAP bitmap = lib.GetPNGSkin(nullptr, kSkinIds[k]);
    reference[k] = SectionBytes(bitmap);
    ASSERT_FALSE(reference[k].empty()) << kSkinIds[k];
    DeleteObject(bitmap);
  }
  // Device contexts in use at once make the window manager's DC cache grow
  // to as many, and it keeps them; so it is grown beforehand to more than
  // the threads can hold at once, and both runs must leave the count as it
  // was.
  HDC held[kThreads + 1];
  for (HDC &dc : held) dc = GetDC(nullptr);
  for (HDC dc : held) ReleaseDC(nullptr, dc);
  for (int run = 0; run < 2; ++run) {
    const unsigned gdiBefore = GdiObjects();
    ThreadWork work = {&lib, nullptr, reference, 0, 0};
    ASSERT_TRUE(RunThreads(&work));
    EXPECT_EQ(work.failures, 0) << "run " << run;
    EXPECT_EQ(work.mismatches, 0) << "run " << run << ", of " << kThreads * kRounds * 4 << " bitmaps";
    const unsigned gdiAfter = GdiObjects();
    printf("[ threads  ] run %d: GDI objects %u -> %u\n", run, gdiBefore, gdiAfter);
    EXPECT_EQ(gdiAfter, gdiBefore) << "run " << run;
  }
}

}  // namespace

#endif  // _WIN32
