// The process of skintool.exe that runs a library's code: it loads the DLL,
// answers each request by calling the export, and sends back what the call
// gave. An exception that ends it is sent first, so that the parent can
// name it; no system dialog is shown, for a crash or for an import that
// does not resolve.
#include <windows.h>

#include <cstring>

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
    uint64_t rows = uint64_t(reply.height < 0 ? -int64_t(reply.height) : int64_t(reply.height));
    uint64_t size = uint64_t(reply.widthBytes) * rows;
    reply.status = size > kWireMaxBits ? kWireTooLarge : kWireBitmap;
    reply.size = reply.status == kWireBitmap ? uint32_t(size) : 0;
  }
  if (WriteAll(&reply, sizeof reply) && reply.size) WriteAll(ds.dsBm.bmBits, reply.size);
  DeleteObject(bitmap);
}

}  // namespace

bool ServesLibraryCode(int argc, char **argv, int &status) {
  if (argc != 2 || strcmp(argv[0], kServeLibraryCommand) != 0) return false;
  status = 1;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  replies = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE requests = GetStdHandle(STD_INPUT_HANDLE);
  SetUnhandledExceptionFilter(OnUnhandledException);

  HMODULE module = LoadLibraryExA(argv[1], nullptr, 0);
  if (!module) {
    Send(kWireNotLoaded, GetLastError());
    return true;
  }
  typedef HBITMAP(WINAPI * GetPngSkinFunction)(HWND, DWORD);
  typedef RECT *(WINAPI * GetRectangleFunction)(DWORD, RECT *);
  GetPngSkinFunction getPngSkin =
      reinterpret_cast<GetPngSkinFunction>(reinterpret_cast<void *>(GetProcAddress(module, "GetPNGSkin")));
  GetRectangleFunction getRectangle =
      reinterpret_cast<GetRectangleFunction>(reinterpret_cast<void *>(GetProcAddress(module, "GetRectangle")));
  if (!Send(kWireLoaded, (getPngSkin ? 1u : 0u) | (getRectangle ? 2u : 0u))) return true;

  WireRequest request;
  while (ReadAll(requests, &request, sizeof request)) {
    if (request.operation == kWireGetPngSkin && getPngSkin) {
      SendBitmap(getPngSkin(nullptr, request.id));
    } else if (request.operation == kWireGetRectangle && getRectangle) {
      RECT rect = {request.rect[0], request.rect[1], request.rect[2], request.rect[3]};
      getRectangle(request.id, &rect);
      WireReply reply = {};
      reply.status = kWireRect;
      reply.rect[0] = rect.left, reply.rect[1] = rect.top, reply.rect[2] = rect.right, reply.rect[3] = rect.bottom;
      WriteAll(&reply, sizeof reply);
    } else {
      break;
    }
  }
  // Ended without detaching: the library's code has nothing more to say.
  TerminateProcess(GetCurrentProcess(), 0);
  status = 0;
  return true;
}
