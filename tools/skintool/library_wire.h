// What skintool.exe and the process that runs a library's code for it say
// to each other over two pipes of their own: fixed records of 32-bit words,
// both ends being the same program. The guarded process's standard handles
// lead nowhere, so that what the library writes never reaches the replies.
// Everything that comes back was touched by the library's code and is
// judged here, by code that runs on every target, before it is used.
#ifndef TOOLS_SKINTOOL_LIBRARY_WIRE_H
#define TOOLS_SKINTOOL_LIBRARY_WIRE_H

#include <cstdint>
#include <string>

#include "tools/skinkit/library.h"

// The hidden sub-command: skintool.exe --serve-library REQUESTS REPLIES, the
// values of the two pipe ends it inherits, in decimal.
const char kServeLibraryCommand[] = "--serve-library";

enum WireOperation : uint32_t {
  kWireLoad = 1,  // `id` UTF-16 units of the DLL's full path follow
  kWireGetPngSkin,
  kWireGetRectangle,
  kWireGetMarksCount,
};

struct WireRequest {
  uint32_t operation;
  uint32_t id;
  int32_t rect[4];  // what GetRectangle is given
};

// A path longer than Windows takes is not sent.
const uint32_t kWireMaxPathUnits = 32767;

enum WireStatus : uint32_t {
  kWireLoaded = 0x52554E31,  // value: the kWireHas* exports GetProcAddress finds
  kWireNotLoaded,            // value: GetLastError of LoadLibraryEx
  kWireBitmap,               // a DIB section; `size` bytes of its rows follow, in memory order
  kWireNoBitmap,             // GetPNGSkin gave null
  kWireNotDib,               // a bitmap, but no DIB section
  kWireTooLarge,             // a DIB section larger than kWireMaxBits
  kWireRect,                 // `rect` as GetRectangle left it, `returned` and the guards as it left them
  kWireCount,                // value: what GetMarksCount returned
  kWireRaised,               // value: the exception that ended the process
};

enum : uint32_t { kWireHasGetMarksCount = 1, kWireHasGetPngSkin = 2, kWireHasGetRectangle = 4 };
const uint32_t kWireHasSkinExports = kWireHasGetMarksCount | kWireHasGetPngSkin | kWireHasGetRectangle;

// Which way a DIB section's rows lie in memory, as GDI draws them: found by
// changing the first byte of its bits and seeing which row GDI gives changed.
enum WireOrientation : uint32_t { kWireTopDown = 1, kWireBottomUp, kWireOrientationUnknown };
// What GetRectangle returned.
enum WireReturned : uint32_t { kWireReturnedGiven = 1, kWireReturnedNull, kWireReturnedOther };

struct WireReply {
  uint32_t status;
  uint32_t value;
  // A bitmap as the host reads it: GetObject's DIBSECTION.
  int32_t width, height;  // of dsBm
  uint32_t bitCount, widthBytes, size;
  uint32_t planes, compression;  // of dsBmih
  uint32_t orientation;
  // GetRectangle's call: the RECT it left, what it returned (the pointer in
  // `value` when another), and how far it wrote outside the RECT, in bytes
  // before and after it (up to kWireGuardBytes).
  int32_t rect[4];
  uint32_t returned;
  uint32_t wroteBefore, wroteAfter;
};

// Far above any skin image (200 x 200 at 32 bits is 160 KB).
const uint32_t kWireMaxBits = 64u << 20;
const int32_t kWireMaxSide = 32768;
// Bytes of a known pattern on each side of the RECT GetRectangle is given.
const uint32_t kWireGuardBytes = 256;

// How the parent takes a reply: usable, a fault of the library's code
// against the host's call (`fault` gives the rule, and words that follow
// the call's name), or nothing the serving process would send (a reply it
// cannot read).
enum class WireVerdict { kUsable, kFault, kUnreadable };

// A reply to GetPNGSkin: kWireNoBitmap and kWireNotDib are usable (the
// checks judge those); a kWireBitmap usable when its size is consistent and
// within kWireMaxBits, its header the one the host reads rows from, top-down.
WireVerdict JudgeBitmapReply(const WireReply &reply, CodeFault &fault);
// A reply to GetRectangle: the RECT pointer returned and nothing written
// outside it.
WireVerdict JudgeRectReply(const WireReply &reply, CodeFault &fault);
// A reply to GetMarksCount, whose value the checks judge.
WireVerdict JudgeCountReply(const WireReply &reply);

#endif  // TOOLS_SKINTOOL_LIBRARY_WIRE_H
