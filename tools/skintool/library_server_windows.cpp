// The process of skintool.exe that runs a library's code: it loads the DLL,
// answers each request by calling the export, and sends back what the call
// gave and how it treated what it was given. An exception that ends it is
// sent first, so that the parent can name it; no system dialog is shown,
// for a crash or for an import that does not resolve. Its standard handles
// lead nowhere: the replies go through a pipe the library is not given.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/skintool/library_runner.h"
#include "tools/skintool/library_wire.h"

namespace {

HANDLE replies = INVALID_HANDLE_VALUE;

bool WriteAll(const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size) {
    DWORD chunk = size > (1u << 20) ? (1u << 20) : DWORD(size), written = 0;
    if (!WriteFile(replies, p, chunk, &written, nullptr) || written == 0) return false;
    p += written, size -= written;
  }
  return true;
}

bool ReadAll(HANDLE from, void *data, size_t size) {
  char *p = static_cast<char *>(data);
  while (size) {
    DWORD got = 0;
    if (!ReadFile(from, p, DWORD(size), &got, nullptr) || got == 0) return false;
    p += got, size -= got;
  }
  return true;
}

bool Send(uint32_t status, uint32_t value = 0) {
  WireReply reply = {};
  reply.status = status;
  reply.value = value;
  return WriteAll(&reply, sizeof reply);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS *exception) {
  DWORD code = exception->ExceptionRecord->ExceptionCode;
  Send(kWireRaised, code);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A handle value given in decimal on the command line; null for anything else.
HANDLE HandleArgument(const char *text) {
  char *end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  return *text && end && !*end ? reinterpret_cast<HANDLE>(uintptr_t(value)) : nullptr;
}

// The top row as GDI gives it, at 32 bits, into `row`.
bool TopRow(HDC dc, HBITMAP bitmap, LONG width, LONG height, std::vector<uint32_t> &row) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up numbering: the last scan line is the top row
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return GetDIBits(dc, bitmap, UINT(height - 1), 1, row.data(), &info, DIB_RGB_COLORS) == 1;
}

// GetObject gives a positive height whichever way the rows lie, so the
// section is asked: the first byte of its memory is changed for a moment,
// and the top row GDI draws either changes with it or does not.
uint32_t Orientation(HBITMAP bitmap, const DIBSECTION &ds) {
  LONG width = ds.dsBm.bmWidth, height = ds.dsBm.bmHeight;
  if (width <= 0 || width > kWireMaxSide || height <= 0 || height > kWireMaxSide) return kWireOrientationUnknown;
  if (height == 1) return kWireTopDown;  // one row lies both ways
  HDC dc = GetDC(nullptr);
  std::vector<uint32_t> before(static_cast<size_t>(width)), after(static_cast<size_t>(width));
  BYTE *first = static_cast<BYTE *>(ds.dsBm.bmBits);
  bool read = TopRow(dc, bitmap, width, height, before);
  *first ^= 0xFF;
  GdiFlush();
  read = read && TopRow(dc, bitmap, width, height, after);
  *first ^= 0xFF;
  GdiFlush();
  ReleaseDC(nullptr, dc);
  if (!read) return kWireOrientationUnknown;
  // A palette may give the changed index the same colour; then the row
  // does not tell, and neither would the bottom one.
  if (before != after) return kWireTopDown;
  return ds.dsBm.bmBitsPixel >= 16 ? kWireBottomUp : kWireOrientationUnknown;
}

void SendBitmap(HBITMAP bitmap) {
  if (!bitmap) {
    Send(kWireNoBitmap);
    return;
  }
  DIBSECTION ds;
  memset(&ds, 0, sizeof ds);
  WireReply reply = {};
  if (GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits) {
    reply.status = kWireNotDib;
  } else {
    reply.width = ds.dsBm.bmWidth;
    reply.height = ds.dsBm.bmHeight;
    reply.bitCount = ds.dsBm.bmBitsPixel;
    reply.widthBytes = uint32_t(ds.dsBm.bmWidthBytes);
    reply.planes = ds.dsBmih.biPlanes;
    reply.compression = ds.dsBmih.biCompression;
    uint64_t rows = uint64_t(reply.height < 0 ? -int64_t(reply.height) : int64_t(reply.height));
    uint64_t size = uint64_t(reply.widthBytes) * rows;
    reply.status = size > kWireMaxBits ? kWireTooLarge : kWireBitmap;
    reply.size = reply.status == kWireBitmap ? uint32_t(size) : 0;
    reply.orientation = reply.status == kWireBitmap ? Orientation(bitmap, ds) : kWireOrientationUnknown;
  }
  if (WriteAll(&reply, sizeof reply) && reply.size) WriteAll(ds.dsBm.bmBits, reply.size);
  DeleteObject(bitmap);
}

const uint8_t kGuard = 0xA5;

// The RECT between two guards of known bytes, so that a write beside it
// shows; on the heap, where a write past the guards is less likely to hit
// the server's own state than on its stack.
struct GuardedRect {
  uint8_t before[kWireGuardBytes];
  RECT rect;
  uint8_t after[kWireGuardBytes];
};

typedef RECT *(WINAPI *GetRectangleFunction)(DWORD, RECT *);

void SendRect(GetRectangleFunction getRectangle, const WireRequest &request) {
  GuardedRect *guarded = new GuardedRect;
  memset(guarded, kGuard, sizeof *guarded);
  guarded->rect = {request.rect[0], request.rect[1], request.rect[2], request.rect[3]};
  RECT *returned = getRectangle(request.id, &guarded->rect);
  WireReply reply = {};
  reply.status = kWireRect;
  const RECT &rect = guarded->rect;
  reply.rect[0] = rect.left, reply.rect[1] = rect.top, reply.rect[2] = rect.right, reply.rect[3] = rect.bottom;
  reply.returned = returned == &guarded->rect ? kWireReturnedGiven : returned ? kWireReturnedOther : kWireReturnedNull;
  reply.value = uint32_t(uintptr_t(returned));
  for (uint32_t i = 0; i < kWireGuardBytes; ++i) {
    if (guarded->before[kWireGuardBytes - 1 - i] != kGuard) reply.wroteBefore = i + 1;
    if (guarded->after[i] != kGuard) reply.wroteAfter = i + 1;
  }
  delete guarded;
  WriteAll(&reply, sizeof reply);
}

HMODULE Load(HANDLE requests) {
  WireRequest request;
  if (!ReadAll(requests, &request, sizeof request) || request.operation != kWireLoad || request.id == 0 ||
      request.id > kWireMaxPathUnits)
    return nullptr;
  std::vector<wchar_t> path(request.id + 1, L'\0');
  if (!ReadAll(requests, path.data(), request.id * sizeof(wchar_t))) return nullptr;
  HMODULE module = LoadLibraryExW(path.data(), nullptr, 0);
  if (!module) Send(kWireNotLoaded, GetLastError());
  return module;
}

void *Export(HMODULE module, const char *name) { return reinterpret_cast<void *>(GetProcAddress(module, name)); }

}  // namespace

bool ServesLibraryCode(int argc, char **argv, int &status) {
  if (argc != 3 || strcmp(argv[0], kServeLibraryCommand) != 0) return false;
  status = 1;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  HANDLE requests = HandleArgument(argv[1]);
  replies = HandleArgument(argv[2]);
  if (!requests || !replies) return true;
  // Not passed on to a process the library starts, which would hold the
  // replies open past this process's end.
  SetHandleInformation(requests, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(replies, HANDLE_FLAG_INHERIT, 0);
  SetUnhandledExceptionFilter(OnUnhandledException);

  HMODULE module = Load(requests);
  if (!module) return true;
  typedef DWORD(WINAPI * GetMarksCountFunction)(DWORD);
  typedef HBITMAP(WINAPI * GetPngSkinFunction)(HWND, DWORD);
  GetMarksCountFunction getMarksCount = reinterpret_cast<GetMarksCountFunction>(Export(module, "GetMarksCount"));
  GetPngSkinFunction getPngSkin = reinterpret_cast<GetPngSkinFunction>(Export(module, "GetPNGSkin"));
  GetRectangleFunction getRectangle = reinterpret_cast<GetRectangleFunction>(Export(module, "GetRectangle"));
  uint32_t exports = 0;
  if (getMarksCount) exports |= kWireHasGetMarksCount;
  if (getPngSkin) exports |= kWireHasGetPngSkin;
  if (getRectangle) exports |= kWireHasGetRectangle;
  if (!Send(kWireLoaded, exports)) return true;

  WireRequest request;
  while (ReadAll(requests, &request, sizeof request)) {
    if (request.operation == kWireGetPngSkin && getPngSkin) {
      SendBitmap(getPngSkin(nullptr, request.id));
    } else if (request.operation == kWireGetRectangle && getRectangle) {
      SendRect(getRectangle, request);
    } else if (request.operation == kWireGetMarksCount && getMarksCount) {
      Send(kWireCount, getMarksCount(request.id));
    } else {
      break;
    }
  }
  // Ended without detaching: the library's code has nothing more to say.
  TerminateProcess(GetCurrentProcess(), 0);
  status = 0;
  return true;
}
