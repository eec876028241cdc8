// The Win32 surface the libraries use. On Windows this is <windows.h>
// itself; elsewhere platform/ declares the same names and implements them
// in memory (modules with resources, the process heap, GDI), so the same
// sources build and run natively under sanitizers and fault injection.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#ifdef _WIN32
#include <windows.h>
#else

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define TRUE 1
#define FALSE 0

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits as on Windows; `unsigned long` is 64 bits on many other hosts and would shift
// the fields of the bitmap structs below.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef LONG_PTR LPARAM;
typedef size_t SIZE_T;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef char CHAR;
typedef CHAR *LPSTR;
typedef const CHAR *LPCSTR;
typedef uint16_t WCHAR;

typedef void *HANDLE;
// Distinct incomplete structs, so that passing an HDC where an HMODULE is wanted fails to compile;
// a HANDLE parameter takes either unchecked.
typedef struct PlatformModule *HMODULE;
typedef HMODULE HINSTANCE;
typedef struct PlatformResource *HRSRC;
typedef const struct PlatformResource *HGLOBAL;
typedef struct PlatformWindow *HWND;
typedef struct PlatformDC *HDC;
typedef struct PlatformGdiObject *HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef struct PlatformHeap *HEAPHANDLE;

// The id travels as the pointer's value, so the result must not be dereferenced. The WORD cast
// keeps the low 16 bits: 0x10002 becomes id 2.
#define MAKEINTRESOURCEA(id) ((LPSTR)(ULONG_PTR)(WORD)(id))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// True below 0x10000, so null passes too and reads as id 0.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_RCDATA MAKEINTRESOURCEA(10)
// The sublanguage starts at bit 10: primary 9 with sub 1 gives 0x0409.
#define MAKELANGID(primary, sub) ((WORD)((((WORD)(sub)) << 10) | (WORD)(primary)))

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define CBM_INIT 4

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

// Blue comes first, the reverse of a PNG palette's order, so palette bytes cannot be copied across
// as they are.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // Negative for rows stored top-down, as PngFillBitmapInfo sets it; positive means the bottom row
  // comes first.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

// The one-entry array stands for a table of varying length. An 8-bit image needs room for 256
// entries, 40 + 1024 bytes, so a plain BITMAPINFO is too small for it.
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

#pragma pack(push, 2)
// Packing to 2 puts bfSize at offset 2 and makes the struct 14 bytes, as in a .bmp file; default
// alignment would pad it to 16.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION;

// A callback returns TRUE to go on and FALSE to stop. The type and name it gets may be integer
// ids, so test them with IS_INTRESOURCE before reading them as strings.
typedef BOOL(CALLBACK *ENUMRESTYPEPROCA)(HMODULE, LPSTR, LONG_PTR);
typedef BOOL(CALLBACK *ENUMRESNAMEPROCA)(HMODULE, LPCSTR, LPSTR, LONG_PTR);
typedef BOOL(CALLBACK *ENUMRESLANGPROCA)(HMODULE, LPCSTR, LPCSTR, WORD, LONG_PTR);

// Kernel: module resources.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// Type comes before name here, but after it in FindResourceA; both are LPCSTR, so the compiler
// does not catch a swap.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL EnumResourceTypesA(HMODULE module, ENUMRESTYPEPROCA proc, LONG_PTR param);
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);
BOOL EnumResourceLanguagesA(HMODULE module, LPCSTR type, LPCSTR name, ENUMRESLANGPROCA proc,
                            LONG_PTR param);
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA

// Kernel: the process heap.
HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

// Window manager: device contexts.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// GDI: bitmaps.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage);
// Deleting a bitmap made by CreateDIBSection without a section handle also ends the life of its
// `bits` memory.
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info,
              UINT usage);
#define GetObject GetObjectA

#endif  // _WIN32
#endif  // PLATFORM_PLATFORM_H
