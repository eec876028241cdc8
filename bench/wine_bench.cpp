// GetPNGSkin through the built brevane.dll against the platform's own PNG
// decoders, each making an HBITMAP from the same resource bytes:
//   WIC:   factory -> stream on the bytes -> decoder -> frame ->
//          format converter to 32bppBGRA -> CreateDIBSection + CopyPixels
//   GDI+:  stream -> GdipCreateBitmapFromStream -> GdipCreateHBITMAPFromBitmap
// The WIC factory and GDI+ start-up are made once, as a program would.
// Timed with QueryPerformanceCounter; each figure is the median of batches.
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>
#include <gdiplus.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

namespace {

// The calling convention has to match the exported function, or a 32-bit x86 call would leave the
// stack unbalanced.
typedef HBITMAP(WINAPI *GetPNGSkinFn)(HWND, DWORD);

// `bytes` points into the loaded DLL and is not owned, so it is valid only while the library stays
// loaded.
struct Skin {
  const char *name;
  DWORD id;
  const BYTE *bytes;
  DWORD size;
};

// main sets both of these before the first decode; the decode functions use them unchecked.
GetPNGSkinFn getPngSkin;
IWICImagingFactory *wic;

HBITMAP DecodeOurs(const Skin &skin) { return getPngSkin(nullptr, skin.id); }

HBITMAP DecodeWic(const Skin &skin) {
  // All the interface pointers start null and are declared ahead of the first goto, so `done` can
  // tell which ones were made.
  HBITMAP result = nullptr;
  IWICStream *stream = nullptr;
  IWICBitmapDecoder *decoder = nullptr;
  IWICBitmapFrameDecode *frame = nullptr;
  IWICFormatConverter *converter = nullptr;
  UINT width = 0, height = 0;
  // Each step needs the interface made by the one before. The || chain stops at the first failure
  // and leaves the later pointers null.
  if (FAILED(wic->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE *>(skin.bytes), skin.size)) ||
      FAILED(wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                          &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height)))
    goto done;
  {
    // The inner block keeps these initialized variables out of scope at `done`; C++ forbids a goto
    // that jumps past them into their scope.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(width);
    // A negative height makes the section top-down, matching the order in which CopyPixels writes
    // rows. A 32-row image gets -32.
    info.bmiHeader.biHeight = -LONG(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (section == nullptr) goto done;
    // At 4 bytes a pixel each row is already a multiple of 4, so no padding is needed: 15 pixels
    // take 60 bytes.
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE *>(bits)))) {
      DeleteObject(section);
      goto done;
    }
    // Set only once the pixels are in. From here the caller owns the bitmap and must delete it.
    result = section;
  }
done:
  // Success and failure both pass through here, releasing in reverse order of creation.
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  return result;
}

// One HGLOBAL per skin, filled once: GDI+ reads its stream, and copying the
// file in each time would not be the decoder's work.
std::vector<HGLOBAL> globals;

HBITMAP DecodeGdiplus(const Skin &skin, HGLOBAL global) {
  (void)skin;
  IStream *stream = nullptr;
  // FALSE keeps the memory alive when the stream is released, so the next decode can use the same
  // handle. A new stream each time also starts reading at the first byte.
  if (FAILED(CreateStreamOnHGlobal(global, FALSE, &stream))) return nullptr;
  Gdiplus::GpBitmap *bitmap = nullptr;
  HBITMAP result = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok) {
    if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(bitmap, &result, 0) != Gdiplus::Ok)
      result = nullptr;
    // GDI+ may still read from the stream while the bitmap exists, so the bitmap goes first. The
    // HBITMAP is a separate object and outlives both.
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
  }
  stream->Release();
  return result;
}

double Now() {
  // The frequency is fixed while the system runs, so it is asked for once. 5,000,000 ticks at
  // 10,000,000 per second give 0.5 s.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

// Microseconds per decode (bitmap made and deleted): the median of 15
// batches, each long enough to hide the counter's resolution. Negative
// when the decoder failed.
template <typename Decode>
double Time(Decode decode) {
  // This untimed decode warms caches and one-time set-up, and it is the only one whose result is
  // checked.
  HBITMAP first = decode();
  if (first == nullptr) return -1;
  DeleteObject(first);
  int perBatch = 1;
  // Doubles the batch until it takes over 10 ms. At 100 us a decode, 64 take 6.4 ms and 128 take
  // 12.8 ms, so 128 is kept. The cap of 2^20 ends the search for a decoder too fast to get there.
  // These trial batches are not counted.
  for (;;) {
    const double start = Now();
    for (int i = 0; i < perBatch; ++i) DeleteObject(decode());
    if (Now() - start > 0.01 || perBatch >= (1 << 20)) break;
    perBatch *= 2;
  }
  std::vector<double> batches;
  for (int b = 0; b < 15; ++b) {
    const double start = Now();
    for (int i = 0; i < perBatch; ++i) DeleteObject(decode());
    // Seconds per batch to microseconds per decode: 0.0128 / 128 * 1e6 = 100.
    batches.push_back((Now() - start) / perBatch * 1e6);
  }
  std::sort(batches.begin(), batches.end());
  // Index 7 of 15 sorted values is the middle one, so a few batches slowed by other work don't
  // move the figure.
  return batches[batches.size() / 2];
}

}  // namespace

int main() {
  HMODULE library = LoadLibraryA("brevane.dll");
  if (library == nullptr) {
    fprintf(stderr, "wine_bench: cannot load brevane.dll\n");
    return 1;
  }
  getPngSkin = reinterpret_cast<GetPNGSkinFn>(
      reinterpret_cast<void *>(GetProcAddress(library, "GetPNGSkin")));
  if (getPngSkin == nullptr) return 1;

  // Address and size are filled in by the loop below, from the same DLL resources that GetPNGSkin
  // is asked for by id.
  Skin skins[] = {{"note", 25000, nullptr, 0},
                  {"icons", 25001, nullptr, 0},
                  {"glyphs", 25002, nullptr, 0},
                  {"buttons", 25017, nullptr, 0}};
  for (Skin &skin : skins) {
    HRSRC found = FindResourceA(library, MAKEINTRESOURCEA(skin.id), MAKEINTRESOURCEA(10));
    if (found == nullptr) return 1;
    skin.bytes = static_cast<const BYTE *>(LockResource(LoadResource(library, found)));
    skin.size = SizeofResource(library, found);
    // CreateStreamOnHGlobal needs a movable block, which has to be locked to get an address for
    // the copy.
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, skin.size);
    memcpy(GlobalLock(global), skin.bytes, skin.size);
    GlobalUnlock(global);
    // Appended in the order of `skins`, since the timing loop pairs the two by index.
    globals.push_back(global);
  }

  // COM must be running on this thread before the WIC factory can be created.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void **>(&wic)))) {
    fprintf(stderr, "wine_bench: no WIC imaging factory\n");
    return 1;
  }
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    fprintf(stderr, "wine_bench: GDI+ did not start\n");
    return 1;
  }

  printf("GetPNGSkin against WIC and GDI+ (us per HBITMAP; x = their time / ours)\n");
  printf("%-10s %10s %10s %8s %10s %8s\n", "image", "ours", "WIC", "x", "GDI+", "x");
  int index = 0;
  for (const Skin &skin : skins) {
    // Picked outside the timed lambda. Time returns -1 for a decoder that fails its first decode,
    // so that column shows a negative figure.
    const HGLOBAL global = globals[index++];
    const double ours = Time([&] { return DecodeOurs(skin); });
    const double viaWic = Time([&] { return DecodeWic(skin); });
    const double viaGdiplus = Time([&] { return DecodeGdiplus(skin, global); });
    printf("%-10s %10.2f %10.2f %7.2fx %10.2f %7.2fx\n", skin.name, ours, viaWic,
           viaWic / ours, viaGdiplus, viaGdiplus / ours);
  }
  // Every GDI+ bitmap has been disposed of by now, as shutdown requires, and the factory is
  // released while COM is still up.
  Gdiplus::GdiplusShutdown(token);
  wic->Release();
  CoUninitialize();
  return 0;
}
