// What skintool.exe and the process that runs a library's code for it say
// to each other over two pipes: fixed records of 32-bit words, both ends
// being the same program. Everything that comes back was touched by the
// library's code and is checked before it is used.
#ifndef TOOLS_SKINTOOL_LIBRARY_WIRE_H
#define TOOLS_SKINTOOL_LIBRARY_WIRE_H

#include <cstdint>

// The hidden sub-command: skintool.exe --serve-library PATH.
const char kServeLibraryCommand[] = "--serve-library";

enum WireOperation : uint32_t { kWireGetPngSkin = 1, kWireGetRectangle = 2 };

struct WireRequest {
  uint32_t operation;
  uint32_t id;
  int32_t rect[4];  // what GetRectangle is given
};

enum WireStatus : uint32_t {
  kWireLoaded = 0x52554E31,  // value: bit 0 GetPNGSkin exported, bit 1 GetRectangle
  kWireNotLoaded,            // value: GetLastError of LoadLibraryEx
  kWireBitmap,               // a DIB section; `size` bytes of its bits follow
  kWireNoBitmap,             // GetPNGSkin gave null
  kWireNotDib,               // a bitmap, but no DIB section
  kWireTooLarge,             // a DIB section larger than kWireMaxBits
  kWireRect,                 // `rect` as GetRectangle left it
  kWireRaised,               // value: the exception that ended the process
};

struct WireReply {
  uint32_t status;
  uint32_t value;
  int32_t width, height;
  uint32_t bitCount, widthBytes, size;
  int32_t rect[4];
};

// Far above any skin image (200 x 200 at 32 bits is 160 KB).
const uint32_t kWireMaxBits = 64u << 20;
const int32_t kWireMaxSide = 32768;

#endif  // TOOLS_SKINTOOL_LIBRARY_WIRE_H
