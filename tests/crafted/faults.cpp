// The misbehaving half of a crafted skin library: the skin's own sources
// with one export or the entry point renamed to Sound* by the build, and
// here the export itself, which calls the sound one and then breaks the
// host's call one way (CRAFTED_FAULT). Its data and its imports are the
// skin's, so that every check of its data passes and its code runs.
#include "png/png_decoder.h"
#include "skin/exports.h"

#define FAULT_RECT_NULL 1
#define FAULT_RECT_OVERRUN 2
#define FAULT_MARKS_MAX 3
#define FAULT_BOTTOM_UP 4
#define FAULT_PRINTS 5
#define FAULT_STARTS_PROCESS 6
#define FAULT_BITS_AT_LIMIT 7
#define FAULT_BITS_PAST_LIMIT 8
#define FAULT_LOAD_HANGS 9
#define FAULT_RECT_NULL_WITHOUT_RECORD 10
#define FAULT_RECT_WITHOUT_RECORD 11

#if CRAFTED_FAULT == FAULT_RECT_NULL || CRAFTED_FAULT == FAULT_RECT_OVERRUN || \
    CRAFTED_FAULT == FAULT_RECT_NULL_WITHOUT_RECORD || CRAFTED_FAULT == FAULT_RECT_WITHOUT_RECORD
#undef GetRectangle
extern "C" RECT *WINAPI GetRectangle(DWORD id, RECT *rect) {
  const RECT given = *rect;
  SoundGetRectangle(id, rect);
  [[maybe_unused]] const bool found = rect->left != given.left || rect->top != given.top || rect->right != given.right ||
                     rect->bottom != given.bottom;
#if CRAFTED_FAULT == FAULT_RECT_NULL
  return 0;
#elif CRAFTED_FAULT == FAULT_RECT_OVERRUN
  rect[1] = rect[0];  // 16 bytes of the caller's beyond its RECT
  return rect;
#elif CRAFTED_FAULT == FAULT_RECT_NULL_WITHOUT_RECORD
  return found ? rect : 0;
#else
  if (!found) rect->left = rect->top = rect->right = rect->bottom = 0;  // an empty rectangle for any id
  return rect;
#endif
}

#elif CRAFTED_FAULT == FAULT_MARKS_MAX
#undef GetMarksCount
extern "C" DWORD WINAPI GetMarksCount(DWORD id) { return SoundGetMarksCount(id) + 0x7FFFFFFF; }

#elif CRAFTED_FAULT == FAULT_BOTTOM_UP
// The picture right side up as GDI draws it, in a bottom-up section: its
// rows lie in memory bottom row first.
extern "C" HBITMAP WINAPI GetPNGSkin(HWND window, DWORD id) {
  PngDecoder decoder;
  PngInit(&decoder);
  PngAttachResource(&decoder, ModuleInstance, MAKEINTRESOURCEA(id & 0xFFFF));
  PngDecode(&decoder);
  PngBitmapInfo info;
  DWORD format = 0;
  HBITMAP bitmap = 0;
  void *bits = 0;
  if (decoder.state == PNG_STATE_DECODED && PngFillBitmapInfo(&decoder, reinterpret_cast<BITMAPINFO *>(&info), &format)) {
    LONG rows = -info.bmiHeader.biHeight;
    info.bmiHeader.biHeight = rows;
    HDC dc = GetDC(window);
    bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, 0, 0);
    ReleaseDC(window, dc);
    if (bitmap && PngReconstruct(&decoder, static_cast<BYTE *>(bits), format)) {
      DWORD stride = (DWORD(info.bmiHeader.biWidth) * info.bmiHeader.biBitCount + 31) / 32 * 4;
      BYTE *top = static_cast<BYTE *>(bits), *bottom = top + stride * DWORD(rows - 1);
      for (; top < bottom; top += stride, bottom -= stride)
        for (DWORD i = 0; i < stride; ++i) {
          BYTE t = top[i];
          top[i] = bottom[i];
          bottom[i] = t;
        }
    }
  }
  PngRelease(&decoder);
  return bitmap;
}

#elif CRAFTED_FAULT == FAULT_BITS_AT_LIMIT || CRAFTED_FAULT == FAULT_BITS_PAST_LIMIT
// 32768 pixels at 32 bits a row: 512 rows are 64 MB, the most skintool
// takes of a bitmap; one row more is past it.
extern "C" HBITMAP WINAPI GetPNGSkin(HWND window, DWORD) {
  BITMAPINFO info;
  MemZero(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32768;
  info.bmiHeader.biHeight = CRAFTED_FAULT == FAULT_BITS_AT_LIMIT ? -512 : -513;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = 0;
  HDC dc = GetDC(window);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
  ReleaseDC(window, dc);
  return bitmap;
}

#elif CRAFTED_FAULT == FAULT_LOAD_HANGS
#undef DllMain
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  for (volatile bool attaching = reason == DLL_PROCESS_ATTACH; attaching;) {
  }
  return SoundDllMain(instance, reason, reserved);
}

#elif CRAFTED_FAULT == FAULT_PRINTS || CRAFTED_FAULT == FAULT_STARTS_PROCESS
// A function of the system found as code that imports nothing finds it:
// through the process's list of loaded modules and their export tables.
// Wine's KERNEL32 forwards much to KERNELBASE, so that is asked first.
static bool SameName(const WCHAR *name, USHORT bytes, const char *want) {
  USHORT i = 0;
  for (; i < bytes / 2 && want[i]; ++i) {
    WCHAR c = name[i] >= 'A' && name[i] <= 'Z' ? WCHAR(name[i] + 32) : name[i];
    if (c != WCHAR(want[i])) return false;
  }
  return i == bytes / 2 && !want[i];
}

static bool SameText(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

static void *ExportOf(const BYTE *base, const char *name) {
  const BYTE *nt = base + *reinterpret_cast<const DWORD *>(base + 0x3C);
  DWORD directory = *reinterpret_cast<const DWORD *>(nt + 0x78), size = *reinterpret_cast<const DWORD *>(nt + 0x7C);
  if (!directory) return 0;
  const BYTE *exports = base + directory;
  DWORD count = *reinterpret_cast<const DWORD *>(exports + 0x18);
  const DWORD *functions = reinterpret_cast<const DWORD *>(base + *reinterpret_cast<const DWORD *>(exports + 0x1C));
  const DWORD *names = reinterpret_cast<const DWORD *>(base + *reinterpret_cast<const DWORD *>(exports + 0x20));
  const WORD *ordinals = reinterpret_cast<const WORD *>(base + *reinterpret_cast<const DWORD *>(exports + 0x24));
  for (DWORD i = 0; i < count; ++i) {
    if (!SameText(reinterpret_cast<const char *>(base + names[i]), name)) continue;
    DWORD rva = functions[ordinals[i]];
    return rva - directory < size ? 0 : const_cast<BYTE *>(base + rva);  // a forwarder is no code
  }
  return 0;
}

static void *SystemFunction(const char *name) {
  const BYTE *peb;
  __asm__("movl %%fs:0x30, %0" : "=r"(peb));
  const BYTE *loader = *reinterpret_cast<const BYTE *const *>(peb + 0x0C);
  const char *modules[] = {"kernelbase.dll", "kernel32.dll"};
  for (const char *module : modules) {
    const LIST_ENTRY *head = reinterpret_cast<const LIST_ENTRY *>(loader + 0x14);  // in memory order
    for (const LIST_ENTRY *link = head->Flink; link != head; link = link->Flink) {
      const BYTE *entry = reinterpret_cast<const BYTE *>(link) - 0x08;
      const BYTE *base = *reinterpret_cast<const BYTE *const *>(entry + 0x18);
      USHORT bytes = *reinterpret_cast<const USHORT *>(entry + 0x2C);
      const WCHAR *file = *reinterpret_cast<const WCHAR *const *>(entry + 0x30);
      if (!SameName(file, bytes, module)) continue;
      if (void *found = ExportOf(base, name)) return found;
    }
  }
  return 0;
}

#undef DllMain
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
#if CRAFTED_FAULT == FAULT_PRINTS
    typedef HANDLE(WINAPI * GetStdHandleFunction)(DWORD);
    typedef BOOL(WINAPI * WriteFileFunction)(HANDLE, const void *, DWORD, DWORD *, void *);
    GetStdHandleFunction getStdHandle = reinterpret_cast<GetStdHandleFunction>(SystemFunction("GetStdHandle"));
    WriteFileFunction writeFile = reinterpret_cast<WriteFileFunction>(SystemFunction("WriteFile"));
    static const char line[] = "crafted skin loaded\n";
    DWORD written = 0;
    if (getStdHandle && writeFile) writeFile(getStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, 0);
#else
    // Suspended, so that it lasts until someone ends it.
    typedef BOOL(WINAPI * CreateProcessFunction)(const char *, char *, void *, void *, BOOL, DWORD, void *,
                                                 const char *, STARTUPINFOA *, PROCESS_INFORMATION *);
    CreateProcessFunction createProcess = reinterpret_cast<CreateProcessFunction>(SystemFunction("CreateProcessA"));
    STARTUPINFOA startup;
    MemZero(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    char line[] = "hostname.exe";
    if (createProcess) createProcess(0, line, 0, 0, FALSE, CREATE_SUSPENDED, 0, 0, &startup, &started);
#endif
  }
  return SoundDllMain(instance, reason, reserved);
}
#endif
