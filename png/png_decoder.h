// The PNG decoder record, its states and error codes, and the decoder
// operations. One PngDecoder carries one image: attach, decode, create any
// number of bitmaps, release. Every operation tests the state first, so a
// caller may run the whole sequence without looking at intermediate results.
#ifndef PNG_PNG_DECODER_H
#define PNG_PNG_DECODER_H

#include "platform/platform.h"

enum PngState : DWORD {
  PNG_STATE_EMPTY = 0,
  PNG_STATE_PARSED = 1,
  PNG_STATE_DECODED = 2,
};

enum PngSourceKind : DWORD {
  PNG_SRC_NONE = 0,
  PNG_SRC_RESOURCE = 2,
};

// 0x2004 and 0x2005 are not assigned.
enum PngError : DWORD {
  PNG_OK = 0,
  PNG_ERR_NOMEM = 0x1001,
  PNG_ERR_BUSY = 0x1002,
  PNG_ERR_BADFILE = 0x2000,
  PNG_ERR_UNSUPPORTED = 0x2001,
  PNG_ERR_BADFORMAT = 0x2002,
  PNG_ERR_STATE = 0x2003,
  PNG_ERR_BITMAP = 0x2006,
  PNG_ERR_NORESOURCE = 0x3001,
  PNG_ERR_LOADRESOURCE = 0x3002,
};

// The name of an error code, for messages ("PNG_ERR_BADFILE"); "unknown"
// for a value that is none of them.
const char *PngErrorName(DWORD error);

#pragma pack(push, 1)
struct PngDecoder {
  DWORD width;
  DWORD height;
  DWORD error;
  DWORD paletteCount;
  BYTE colorType;
  BYTE bitDepth;
  BYTE interlace;
  const BYTE *source;
  DWORD sourceSize;
  const BYTE *cursor;  // length field of the chunk under examination
  BYTE *raw;           // inflated, still filtered image data; owned
  DWORD rawSize;
  const BYTE *palette;  // data of the first PLTE chunk, or null
  DWORD sourceKind;
  const BYTE *header;     // data of the IHDR chunk
  const BYTE *firstIdat;  // length field of the first IDAT chunk, or null
  DWORD state;
};
#pragma pack(pop)

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PngDecoder) == 59, "the decoder record is byte-packed");
#endif

// Memory primitives: the process heap, uncleared blocks.
void *MemAlloc(DWORD size);
void MemFree(void *block);
void MemZero(void *start, DWORD size);

// Lifecycle.
DWORD PngInit(PngDecoder *decoder);
DWORD PngAttachResource(PngDecoder *decoder, HMODULE module, LPCSTR name);
// The rest of an attach once the PNG bytes are in hand (null: nothing was
// loaded): source, size, parse, state. PngAttachResource ends with it, and
// tools attach file contents through it; the caller has made the state test
// and set PNG_OK.
DWORD PngAttachData(PngDecoder *decoder, const BYTE *data, DWORD size);
DWORD PngRelease(PngDecoder *decoder);

// Container parsing: runs inside PngAttachResource with source and
// sourceSize set.
DWORD PngParseHeader(PngDecoder *decoder);

// Raw image data size of the header, all Adam7 passes included; 0 when a
// size does not fit in 32 bits (no admitted header has 0 bytes of raw data).
DWORD PngRawSize(const PngDecoder *decoder);

// Inflation of the IDAT stream into raw.
DWORD PngDecode(PngDecoder *decoder);
DWORD PngInflate(PngDecoder *decoder);

// Bitmap creation: format 0xFFFFFFFF takes the image's default; mode 0 is a
// DIB section, any other value a device bitmap.
HBITMAP PngCreateBitmap(PngDecoder *decoder, HWND window, DWORD format, DWORD mode);
DWORD PngFillBitmapInfo(const PngDecoder *decoder, BITMAPINFO *info, DWORD *defaultFormat);
// Unfilters, de-interlaces and converts every row into the destination.
DWORD PngReconstruct(PngDecoder *decoder, BYTE *destination, DWORD format);

// Room for the header and a 256-entry colour table, as PngFillBitmapInfo
// fills it.
struct PngBitmapInfo {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

#endif  // PNG_PNG_DECODER_H
