/*
 * Runs the decoder through its whole life on one input and checks what each step returns, leaves
 * in the record and draws. A failed check does not stop the run: Sequence::Fail keeps the first
 * problem and the steps go on, so the cleanup and the leak counts at the end are reached. Bitmaps
 * made in different ways are compared through Pixels, which reads them back in one 32-bit layout.
 * The run sets process-wide state, the allocation limit and ModuleInstance, so two runs must not
 * overlap.
 */
#include "fuzz/decode_sequence.h"

#ifndef _WIN32

#include <cstdio>
#include <vector>

#include "platform/platform_testing.h"
#include "png/formats.h"
#include "png/png_decoder.h"
#include "skin/exports.h"

namespace {

// Attach and GetPNGSkin both look the bytes up under this id, so both read the same resource.
const DWORD kResourceId = 1;

bool OneOf(DWORD error, std::initializer_list<DWORD> allowed) {
  for (DWORD a : allowed)
    if (error == a) return true;
  return false;
}

// Every pixel as 32-bit blue-green-red(-alpha), through GetDIBits; the
// alpha byte is cleared when `withAlpha` is false (device bitmaps have none).
std::vector<uint32_t> Pixels(HBITMAP bitmap, DWORD width, DWORD height, bool withAlpha) {
  PngBitmapInfo info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(width);
  // A negative height asks for top-down rows, so element y * width + x is the pixel at (x, y).
  // Rows of 32-bit pixels need no padding, which makes width * height elements the exact buffer
  // size.
  info.bmiHeader.biHeight = -LONG(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(size_t(width) * height);
  HDC dc = GetDC(nullptr);
  int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(),
                       reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // A failed or partial read gives an empty vector, which cannot equal a full read of the other
  // bitmap.
  if (rows != int(height)) pixels.clear();
  if (!withAlpha)
    for (uint32_t &p : pixels) p &= 0x00FFFFFFu;
  return pixels;
}

struct Sequence {
  DecodeSequenceResult result;
  // A check that concerns no error code leaves `error` at 0, and the text then shows code 0.
  void Fail(const char *what, DWORD error = 0) {
    if (!result.problem.empty()) return;  // the first problem is the story
    char text[160];
    snprintf(text, sizeof text, "%s (error %s, 0x%X)", what, PngErrorName(error), unsigned(error));
    result.problem = text;
  }
};

// A failed PngCreateBitmap on a decoded record: the codes it may leave are
// its own, what reconstruction leaves, or what an earlier call left.
bool CreateErrorAllowed(DWORD error) {
  return OneOf(error, {PNG_OK, PNG_ERR_BADFILE, PNG_ERR_BADFORMAT, PNG_ERR_NOMEM,
                       PNG_ERR_BITMAP});
}

}  // namespace

DWORD FuzzPickFormat(const uint8_t *data, size_t size, BYTE colorType, BYTE bitDepth) {
  // Without a last byte there is nothing to pick by, so empty input takes the default format.
  if (size == 0) return kPngFormatNone;
  const BYTE last = data[size - 1];
  switch (last >> 6) {
    case 0:
    case 1: {
      std::vector<DWORD> rows;
      for (DWORD row = 0; row < kPngOutputFormatCount; ++row) {
        DWORD code = kPngOutputFormatCodes[row];
        if (PngFormatColorType(code) == colorType && PngFormatBitDepth(code) == bitDepth)
          rows.push_back(code);
      }
      // With three matching rows, a last byte of 0x47 (71, top bits 01) picks rows[71 % 3], which
      // is rows[2]. The empty case must be tested first, since it would divide by zero.
      return rows.empty() ? PngMakeFormatCode(colorType, bitDepth, 1, 0) : rows[last % rows.size()];
    }
    case 2:
      return PngMakeFormatCode(colorType, bitDepth, 1, size >= 2 ? data[size - 2] : 0);
    default:
      // Inputs of one to three bytes cannot fill a code, so the last byte alone, 0xC0 to 0xFF
      // here, is the format. With four, the bytes 01 02 03 C4 give 0x010203C4.
      if (size < 4) return last;
      return DWORD(data[size - 4]) << 24 | DWORD(data[size - 3]) << 16 |
             DWORD(data[size - 2]) << 8 | DWORD(last);
  }
}

DecodeSequenceResult RunDecodeSequence(const uint8_t *data, size_t size,
                                       const DecodeSequenceLimits &limits) {
  Sequence s;
  DecodeSequenceResult &r = s.result;
  // The counts are compared with these values after the cleanup, so blocks or objects that a
  // caller already holds are not taken for leaks.
  const unsigned blocksBefore = PlatformOutstandingBlocks();
  const unsigned dcsBefore = PlatformOutstandingDCs();
  const unsigned objectsBefore = PlatformOutstandingObjects();
  PlatformSetAllocationLimit(limits.allocationLimit);

  HMODULE module = PlatformCreateModule();
  PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(kResourceId), 0, data, size);

  PngDecoder d;
  PngInit(&d);
  r.attached = PngAttachResource(&d, module, MAKEINTRESOURCEA(kResourceId)) != 0;
  r.attachError = d.error;
  if (r.attached != (d.state == PNG_STATE_PARSED)) s.Fail("attach result and state disagree");
  if (r.attached ? d.error != PNG_OK
                 : !OneOf(d.error, {PNG_ERR_BADFILE, PNG_ERR_UNSUPPORTED, PNG_ERR_NORESOURCE,
                                    PNG_ERR_LOADRESOURCE}))
    s.Fail("attach left an unexpected code", d.error);

  // Decode is called after a failed attach too, to check that it refuses with PNG_ERR_STATE.
  r.decoded = PngDecode(&d) != 0;
  r.decodeError = d.error;
  if (!r.attached) {
    if (r.decoded || d.error != PNG_ERR_STATE) s.Fail("decode ran on an unattached record");
  } else if (r.decoded) {
    if (d.state != PNG_STATE_DECODED || !d.raw || d.rawSize != PngRawSize(&d) || d.error)
      s.Fail("decoded record is inconsistent", d.error);
  } else {
    if (d.state != PNG_STATE_PARSED || d.raw) s.Fail("failed decode kept a buffer or state");
    if (!OneOf(d.error, {PNG_ERR_BADFILE, PNG_ERR_NOMEM})) s.Fail("decode left an unexpected code", d.error);
  }
  r.width = d.width;
  r.height = d.height;
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in a DWORD and pass as small.
  // An undecoded record is never small, which is why later conditions also name !r.decoded.
  const bool small = r.decoded && uint64_t(d.width) * d.height <= limits.maxDevicePixels;

  // Each attempt: null with a documented code, or a bitmap; the record's
  // state never changes.
  auto create = [&](DWORD format, DWORD mode, DWORD *error) {
    // The caller gets a copy of d.error at once, because the next attempt on the same record may
    // overwrite it.
    HBITMAP bitmap = PngCreateBitmap(&d, nullptr, format, mode);
    *error = d.error;
    if (bitmap) ++r.bitmapsMade;
    if (!r.decoded) {
      if (bitmap || d.error != PNG_ERR_STATE) s.Fail("bitmap from an undecoded record", d.error);
    } else {
      if (d.state != PNG_STATE_DECODED || !d.raw) s.Fail("bitmap creation changed the record");
      if (!bitmap && !CreateErrorAllowed(d.error)) s.Fail("bitmap failed with an unexpected code", d.error);
    }
    return bitmap;
  };
  // Two ways to one image agree, unless one of them ran out of memory or
  // bitmaps; when both exist their pixels are equal.
  auto agree = [&](HBITMAP a, DWORD errorA, HBITMAP b, DWORD errorB, bool alpha, const char *what) {
    if (!a != !b) {
      // Just one of the two is null here, so the code that matters is the one its attempt left.
      DWORD error = a ? errorB : errorA;
      if (!OneOf(error, {PNG_ERR_NOMEM, PNG_ERR_BITMAP})) s.Fail(what, error);
      return;
    }
    if (a && b && small && Pixels(a, d.width, d.height, alpha) != Pixels(b, d.width, d.height, alpha))
      s.Fail(what);
  };

  DWORD sectionError, deviceError = 0, explicitError = 0, explicitDeviceError = 0;
  HBITMAP section = create(kPngFormatNone, 0, &sectionError);
  // An undecoded record gets every attempt on it, as each must be refused; only a large decoded
  // image skips this one.
  HBITMAP device = (small || !r.decoded) ? create(kPngFormatNone, 1, &deviceError) : nullptr;
  if (small || !r.decoded) agree(section, sectionError, device, deviceError, false, "section and device bitmap differ");

  r.format = FuzzPickFormat(data, size, d.colorType, d.bitDepth);
  const bool large = r.decoded && !small;
  HBITMAP explicitSection = large ? nullptr : create(r.format, 0, &explicitError);
  // A format fits if it is the default, or has native flag 1 and the image's own colour type and
  // depth. The converter index is not looked at, so a format that fits may still be refused, with
  // a code CreateErrorAllowed lists.
  const bool fits = r.format == kPngFormatNone ||
                    (PngFormatNativeFlag(r.format) == 1 && PngFormatColorType(r.format) == d.colorType &&
                     PngFormatBitDepth(r.format) == d.bitDepth);
  if (!large && r.decoded && !fits && (explicitSection || explicitError != PNG_ERR_BADFORMAT))
    s.Fail("a format of another image was not refused", explicitError);
  HBITMAP explicitDevice = nullptr;
  if (small || !r.decoded) {
    explicitDevice = create(r.format, 1, &explicitDeviceError);
    agree(explicitSection, explicitError, explicitDevice, explicitDeviceError, false,
          "section and device bitmap differ in the explicit format");
  }
  // The input can spell out the default format itself. Both bitmaps are then sections, so alpha is
  // compared too.
  if (!large && r.format == kPngFormatNone)
    agree(section, sectionError, explicitSection, explicitError, true, "default format given twice differs");

  // The export over the same resource: the same section as the first one.
  HBITMAP skin = nullptr;
  if (!large) {
    // GetPNGSkin is passed no module, so ModuleInstance points at the in-memory one for this call
    // and is put back straight after.
    HINSTANCE savedInstance = ModuleInstance;
    ModuleInstance = module;
    skin = GetPNGSkin(nullptr, kResourceId);
    ModuleInstance = savedInstance;
    if (skin) ++r.bitmapsMade;
    // This is stricter than `agree`: one null is a problem here even when memory ran out.
    if (!skin != !section) s.Fail("GetPNGSkin and the decoder disagree");
  }
  if (skin && small && Pixels(skin, d.width, d.height, true) != Pixels(section, d.width, d.height, true))
    s.Fail("GetPNGSkin gave other pixels");

  // The bitmaps, the record and the module must all be given back before the counters are read
  // below, or they would count as leaks.
  for (HBITMAP b : {section, device, explicitSection, explicitDevice, skin})
    if (b && !DeleteObject(b)) s.Fail("a bitmap could not be deleted");
  PngRelease(&d);
  PlatformFreeModule(module);
  PlatformSetAllocationLimit(0);

  if (PlatformOutstandingBlocks() != blocksBefore) s.Fail("heap blocks left outstanding");
  if (PlatformOutstandingDCs() != dcsBefore) s.Fail("device contexts left outstanding");
  if (PlatformOutstandingObjects() != objectsBefore) s.Fail("GDI objects left outstanding");
  return r;
}

#endif  // !_WIN32
