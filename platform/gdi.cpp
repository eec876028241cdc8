// Device contexts and bitmaps in memory for the native build. A DIB section
// keeps the layout it was asked for; a device bitmap is 32 bits per pixel,
// as on a true-colour screen. Counts of what is outstanding and a hook that
// makes a chosen bitmap creation fail let tests prove that nothing leaks.
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/platform_testing.h"

struct PlatformDC {
  HWND window;
};

// One bitmap, owned by the live set from Register until DeleteObject. `bits` must not be resized
// once it is created, since CreateDIBSection hands out a pointer into it. Device bitmaps leave
// `header`, `colors` and `colorCount` zero.
struct PlatformGdiObject {
  bool isSection;
  LONG width;
  LONG height;  // as created: negative for a top-down section
  WORD bitCount;
  DWORD stride;
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
  DWORD colorCount;
  std::vector<BYTE> bits;
};

namespace {

constexpr uint64_t kMaxBitmapBytes = 1u << 30;

std::atomic<unsigned> outstandingDCs{0};
std::atomic<unsigned> bitmapsAttempted{0};
// The absolute number of the attempt that fails. The first attempt is number 1, so 0 means none.
std::atomic<unsigned> failBitmapAt{0};
// The byte a new section's memory is set to for tests, or -1 for zeros, as
// Windows gives it.
std::atomic<int> freshSectionFill{-1};
#ifdef _LIBCPP_HAS_NO_THREADS
// wasm32 runs one thread and its libc++ has no mutex: nothing to lock.
struct ObjectsMutex {};
// Same name and form as the real guard, so the code that locks is written once for both builds.
struct Hold {
  explicit Hold(ObjectsMutex &) {}
};
#else
using ObjectsMutex = std::mutex;
using Hold = std::lock_guard<std::mutex>;
#endif
ObjectsMutex objectsLock;
std::set<PlatformGdiObject *> liveObjects;

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which makes 3 words or
// 12 bytes. The product is taken in 64 bits because width times depth can pass 32.
DWORD StrideOf(LONG width, WORD bitCount) {
  return DWORD(((uint64_t(width) * bitCount + 31) / 32) * 4);
}

bool SupportedBitCount(WORD bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
         bitCount == 32;
}

// Entries in the colour table: a 4-bit image with biClrUsed 10 has 10, with 0 or 20 it has 16. For
// the depths ValidHeader accepts this is at most 256, the room in `colors`.
DWORD TableSize(const BITMAPINFOHEADER &h) {
  if (h.biBitCount > 8) return 0;
  DWORD full = 1u << h.biBitCount;
  return h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
}

bool ValidHeader(const BITMAPINFOHEADER *h) {
  // INT32_MIN is refused because it has no positive counterpart, and the row count below, like
  // Rows elsewhere, negates negative heights.
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 ||
      h->biHeight == INT32_MIN || h->biPlanes != 1 || !SupportedBitCount(h->biBitCount) ||
      h->biCompression != BI_RGB)
    return false;
  LONG rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  return uint64_t(StrideOf(h->biWidth, h->biBitCount)) * uint64_t(rows) <= kMaxBitmapBytes;
}

// Takes a number for each attempt, so a creation function must call it exactly once, after its
// argument checks. Calls refused for bad arguments then do not shift which creation a test makes
// fail.
bool NextBitmapFails() {
  unsigned attempt = ++bitmapsAttempted;
  return attempt == failBitmapAt.load();
}

PlatformGdiObject *Register(PlatformGdiObject *object) {
  Hold hold(objectsLock);
  liveObjects.insert(object);
  return object;
}

// Looks the pointer up by value and does not dereference it, so null or a handle that is not in
// the set gives null. It takes the lock itself; the caller must not hold it already, as std::mutex
// is not recursive.
PlatformGdiObject *Live(HGDIOBJ handle) {
  Hold hold(objectsLock);
  return liveObjects.count(handle) ? handle : nullptr;
}

LONG Rows(LONG height) { return height < 0 ? -height : height; }

// Pixel (x, y) of a DIB row, y counted from the top, as blue-green-red.
RGBQUAD PixelOf(const BYTE *bits, const BITMAPINFOHEADER &h, const RGBQUAD *colors,
                DWORD colorCount, LONG x, LONG y) {
  LONG rows = Rows(h.biHeight);
  // A positive height means the bottom row is stored first: of 10 rows, y 0 is stored row 9.
  LONG stored = h.biHeight < 0 ? y : rows - 1 - y;
  const BYTE *row = bits + size_t(stored) * StrideOf(h.biWidth, h.biBitCount);
  RGBQUAD out = {0, 0, 0, 0};
  DWORD index = 0;
  switch (h.biBitCount) {
    // The leftmost pixel is in the highest bit, so x 0 shifts by 7 and x 7 by 0. With 4 bits, even
    // x likewise takes the high half of the byte.
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    case 8: index = row[x]; break;
    case 16: {
      // Five bits a channel with blue lowest. Shifting by 3 does not stretch the range: a full 31
      // becomes 248, not 255.
      unsigned v = row[2 * x] | row[2 * x + 1] << 8;
      out.rgbBlue = BYTE((v & 31) << 3);
      out.rgbGreen = BYTE(((v >> 5) & 31) << 3);
      out.rgbRed = BYTE(((v >> 10) & 31) << 3);
      return out;
    }
    case 24: out = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0}; return out;
    case 32: out = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]}; return out;
  }
  // An index past the table stays black. The reserved byte is cleared for table colours only;
  // 32-bit pixels have returned above with their fourth byte kept.
  if (index < colorCount) out = colors[index];
  out.rgbReserved = 0;
  return out;
}

}  // namespace

HDC GetDC(HWND window) {
  ++outstandingDCs;
  return new PlatformDC{window};
}

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  --outstandingDCs;
  delete dc;
  return 1;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO *info, UINT usage, void **bits, HANDLE, DWORD) {
  // Cleared before any check, so that every failing path leaves the caller with null.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || !ValidHeader(&info->bmiHeader)) return nullptr;
  if (NextBitmapFails()) return nullptr;
  const BITMAPINFOHEADER &h = info->bmiHeader;
  auto *object = new PlatformGdiObject{};
  object->isSection = true;
  object->width = h.biWidth;
  // The sign is kept here because GetDIBits needs it to find the stored row order; the copy in
  // `header` loses it below.
  object->height = h.biHeight;
  object->bitCount = h.biBitCount;
  object->stride = StrideOf(h.biWidth, h.biBitCount);
  object->header = h;
  object->header.biSize = sizeof(BITMAPINFOHEADER);
  // GetObject reports the height as a positive number of rows, as Windows does.
  object->header.biHeight = Rows(h.biHeight);
  // ValidHeader has held this product to kMaxBitmapBytes, so it fits 32 bits.
  object->header.biSizeImage = object->stride * DWORD(Rows(h.biHeight));
  object->colorCount = TableSize(h);
  // The caller's `info` must really carry this many colours after its header. Above 8 bits the
  // count is 0 and nothing is read.
  memcpy(object->colors, info->bmiColors, object->colorCount * sizeof(RGBQUAD));
  // resize, not assign: libc++ sets a value-initialised run with memset and
  // an assigned one byte by byte.
  object->bits.resize(size_t(object->stride) * Rows(h.biHeight));
  const int fill = freshSectionFill.load();
  if (fill >= 0) memset(object->bits.data(), fill, object->bits.size());
  // Points into the object's own memory and is good until DeleteObject frees it.
  if (bits) *bits = object->bits.data();
  return Register(object);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage) {
  if (!dc || !header || header->biWidth <= 0 || header->biHeight == 0 ||
      header->biHeight == INT32_MIN)
    return nullptr;
  bool fill = (init & CBM_INIT) != 0;
  if (fill && (!bits || !info || usage != DIB_RGB_COLORS || !ValidHeader(&info->bmiHeader)))
    return nullptr;
  if (!ValidHeader(header) && !fill) return nullptr;
  if (NextBitmapFails()) return nullptr;
  auto *object = new PlatformGdiObject{};
  object->isSection = false;
  object->width = header->biWidth;
  object->height = Rows(header->biHeight);
  object->bitCount = 32;
  object->stride = DWORD(object->width) * 4;
  object->bits.resize(size_t(object->stride) * object->height);
  if (fill) {
    const BITMAPINFOHEADER &src = info->bmiHeader;
    // Only the part common to both sizes is copied. A 10 by 10 source in a 16 by 16 bitmap leaves
    // the other pixels at the zeros resize gave them, which is black.
    LONG width = src.biWidth < object->width ? src.biWidth : object->width;
    LONG rows = Rows(src.biHeight) < object->height ? Rows(src.biHeight) : object->height;
    DWORD colorCount = TableSize(src);
    for (LONG y = 0; y < rows; ++y)
      for (LONG x = 0; x < width; ++x) {
        RGBQUAD p = PixelOf(static_cast<const BYTE *>(bits), src, info->bmiColors, colorCount, x, y);
        // Device bitmaps are stored top row first, matching the way PixelOf counts y.
        BYTE *out = &object->bits[size_t(y) * object->stride + size_t(x) * 4];
        out[0] = p.rgbBlue;
        out[1] = p.rgbGreen;
        out[2] = p.rgbRed;
        out[3] = 0;
      }
  }
  return Register(object);
}

BOOL DeleteObject(HGDIOBJ handle) {
  PlatformGdiObject *object = Live(handle);
  if (!object) return FALSE;
  {
    Hold hold(objectsLock);
    // Taken out of the set before it is freed, so Live cannot hand out a freed object. Deleting
    // the same handle again then finds nothing and returns FALSE, unless a new object has got its
    // address.
    liveObjects.erase(object);
  }
  delete object;
  return TRUE;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
  PlatformGdiObject *object = Live(handle);
  if (!object) return 0;
  // Without a buffer the answer is the size needed for this kind of bitmap.
  if (!buffer) return object->isSection ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
  BITMAP bm = {};
  bm.bmWidth = object->width;
  bm.bmHeight = Rows(object->height);
  bm.bmWidthBytes = LONG(object->stride);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = object->bitCount;
  bm.bmBits = object->isSection ? object->bits.data() : nullptr;
  // A section asked for with a smaller buffer falls through to the plain BITMAP; a buffer too
  // small for that gets 0 and stays untouched.
  if (object->isSection && size >= int(sizeof(DIBSECTION))) {
    DIBSECTION ds = {};
    ds.dsBm = bm;
    ds.dsBmih = object->header;
    memcpy(buffer, &ds, sizeof ds);
    return int(sizeof ds);
  }
  if (size < int(sizeof(BITMAP))) return 0;
  memcpy(buffer, &bm, sizeof bm);
  return int(sizeof bm);
}

// Supports what the tests ask of it: the header alone (bits null), a copy in
// the section's own format with its colour table, and 32-bit pixels of any
// bitmap. Whole bitmaps only: `start` must be 0.
int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info,
              UINT usage) {
  PlatformGdiObject *object = Live(handle);
  if (!dc || !object || !info || usage != DIB_RGB_COLORS || start != 0) return 0;
  BITMAPINFOHEADER &want = info->bmiHeader;
  LONG rows = Rows(object->height);
  if (!bits) {
    want.biWidth = object->width;
    want.biHeight = rows;
    want.biPlanes = 1;
    want.biBitCount = object->bitCount;
    want.biCompression = BI_RGB;
    want.biSizeImage = object->stride * DWORD(rows);
    return rows;
  }
  // Either sign of the wanted height will do, as it only chooses the row order of the output.
  if (want.biWidth != object->width || Rows(want.biHeight) != rows) return 0;
  bool sameFormat = object->isSection && want.biBitCount == object->bitCount;
  if (!sameFormat && want.biBitCount != 32) return 0;
  UINT count = lines < UINT(rows) ? lines : UINT(rows);
  DWORD outStride = StrideOf(want.biWidth, want.biBitCount);
  BITMAPINFOHEADER own = object->header;
  // `header` holds a positive height, so the true sign is put back for PixelOf. A device bitmap
  // has no header of its own and gets a top-down 32-bit one.
  own.biHeight = object->height;
  if (!object->isSection) {
    own = {sizeof(BITMAPINFOHEADER), object->width, -rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  }
  for (UINT y = 0; y < count; ++y) {
    // Output and stored rows are flipped independently. Copying 10 rows from a top-down section to
    // a bottom-up buffer moves stored row 0 to output row 9.
    LONG outRow = want.biHeight < 0 ? LONG(y) : rows - 1 - LONG(y);
    BYTE *out = static_cast<BYTE *>(bits) + size_t(outRow) * outStride;
    if (sameFormat) {
      LONG stored = object->height < 0 ? LONG(y) : rows - 1 - LONG(y);
      // Width and depth are equal here, so `outStride` is also the object's stride and whole rows
      // can be copied, padding included.
      memcpy(out, &object->bits[size_t(stored) * object->stride], outStride);
      continue;
    }
    for (LONG x = 0; x < object->width; ++x) {
      RGBQUAD p = PixelOf(object->bits.data(), own, object->colors, object->colorCount, x, LONG(y));
      out[4 * x] = p.rgbBlue;
      out[4 * x + 1] = p.rgbGreen;
      out[4 * x + 2] = p.rgbRed;
      out[4 * x + 3] = object->isSection && object->bitCount == 32 ? p.rgbReserved : 0;
    }
  }
  // `info` must have room for the whole table behind its header, not just for the header.
  if (sameFormat && object->colorCount)
    memcpy(info->bmiColors, object->colors, object->colorCount * sizeof(RGBQUAD));
  return int(count);
}

void PlatformFailBitmapAt(unsigned n) {
  // Counts from now: after 5 attempts, n = 2 makes the 7th fail. Later ones succeed again, since
  // only the equal number fails.
  failBitmapAt = n == 0 ? 0 : bitmapsAttempted.load() + n;
}
// Any negative value goes back to zeros; others keep their low byte, so 300 fills with 44.
void PlatformFillNewSections(int value) { freshSectionFill = value < 0 ? -1 : value & 0xFF; }
unsigned PlatformOutstandingDCs(void) { return outstandingDCs.load(); }
unsigned PlatformOutstandingObjects(void) {
  Hold hold(objectsLock);
  return unsigned(liveObjects.size());
}
