// skintool decode: one PNG file through the decoder, written as a .bmp file
// holding the bitmap exactly as the decoder made it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/skintool/commands.h"
#include "tools/skintool/file_io.h"
#include "tools/skinkit/png_bytes.h"

namespace {

const DWORD kDefaultFormat = 0xFFFFFFFF;
// A few bytes may claim any size: a header of 12000 x 12000 costs
// gigabytes and seconds before the data is found wanting. 4096 x 4096 is
// far beyond any skin; --max-pixels lets a larger file through.
const uint64_t kDefaultMaxPixels = uint64_t(4096) * 4096;

struct DecodeOptions {
  std::string input, output;
  DWORD format = kDefaultFormat;
  DWORD mode = 0;  // 0: DIB section; 1: device bitmap
  uint64_t maxPixels = kDefaultMaxPixels;
};

bool ParseOptions(int argc, char **argv, DecodeOptions &o) {
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--format" && i + 1 < argc) {
      char *end = nullptr;
      unsigned long value = strtoul(argv[++i], &end, 16);
      if (!*argv[i] || *end || value > 0xFFFFFFFFul) return false;
      o.format = DWORD(value);
    } else if (arg == "--mode" && i + 1 < argc) {
      std::string mode = argv[++i];
      if (mode == "section") o.mode = 0;
      else if (mode == "device") o.mode = 1;
      else return false;
    } else if (arg == "--max-pixels" && i + 1 < argc) {
      const char *text = argv[++i];
      char *end = nullptr;
      unsigned long long value = strtoull(text, &end, 10);
      if (*text < '0' || *text > '9' || *end || value == 0) return false;
      o.maxPixels = value;
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return false;
  o.input = positional[0];
  o.output = positional[1];
  return true;
}

void Put16(std::vector<BYTE> &out, DWORD v) {
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}
void Put32(std::vector<BYTE> &out, DWORD v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

DWORD TableEntries(const BITMAPINFOHEADER &h) {
  if (h.biClrUsed) return h.biClrUsed;
  return h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
}

// The bitmap's header, colour table and rows: a DIB section is read where
// it lies; a device bitmap is read back as 32-bit rows.
bool ReadBitmap(HBITMAP bitmap, const PngBitmapInfo &built, BITMAPINFOHEADER &header,
                std::vector<RGBQUAD> &colors, std::vector<BYTE> &rows) {
  header = built.bmiHeader;
  DIBSECTION ds;
  if (GetObject(bitmap, sizeof ds, &ds) == int(sizeof ds) && ds.dsBm.bmBits) {
    header.biBitCount = ds.dsBm.bmBitsPixel;
    size_t size = size_t(ds.dsBm.bmWidthBytes) * size_t(ds.dsBm.bmHeight);
    const BYTE *bits = static_cast<const BYTE *>(ds.dsBm.bmBits);
    rows.assign(bits, bits + size);
    colors.assign(built.bmiColors, built.bmiColors + TableEntries(header));
    return true;
  }
  header.biBitCount = 32;
  header.biClrUsed = 0;
  colors.clear();
  PngBitmapInfo request = {};
  request.bmiHeader = header;
  rows.assign(size_t(header.biWidth) * 4 * size_t(-header.biHeight), 0);
  HDC dc = GetDC(nullptr);
  int got = GetDIBits(dc, bitmap, 0, DWORD(-header.biHeight), rows.data(),
                      reinterpret_cast<BITMAPINFO *>(&request), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return got == -header.biHeight;
}

std::vector<BYTE> BmpFile(const BITMAPINFOHEADER &h, const std::vector<RGBQUAD> &colors,
                          const std::vector<BYTE> &rows) {
  const DWORD fileHeaderSize = 14;
  DWORD offBits = fileHeaderSize + DWORD(sizeof(BITMAPINFOHEADER)) + DWORD(colors.size()) * 4;
  std::vector<BYTE> out;
  Put16(out, 0x4D42);  // "BM"
  Put32(out, offBits + DWORD(rows.size()));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, h.biSize);
  Put32(out, DWORD(h.biWidth));
  Put32(out, DWORD(h.biHeight));
  Put16(out, h.biPlanes);
  Put16(out, h.biBitCount);
  Put32(out, h.biCompression);
  Put32(out, h.biSizeImage);
  Put32(out, DWORD(h.biXPelsPerMeter));
  Put32(out, DWORD(h.biYPelsPerMeter));
  Put32(out, h.biClrUsed);
  Put32(out, h.biClrImportant);
  for (const RGBQUAD &c : colors) {
    out.push_back(c.rgbBlue);
    out.push_back(c.rgbGreen);
    out.push_back(c.rgbRed);
    out.push_back(c.rgbReserved);
  }
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// The first step that failed, with the code it left: every later step
// would only be refused for its state, so the record is read right away.
int Fail(const std::string &input, const char *step, PngDecoder &d) {
  fprintf(stderr, "skintool: %s: %s failed with %s (0x%04X)\n", input.c_str(), step, PngErrorName(d.error),
          unsigned(d.error));
  PngRelease(&d);
  return 1;
}

}  // namespace

int RunDecode(int argc, char **argv) {
  DecodeOptions o;
  if (!ParseOptions(argc, argv, o)) return PrintUsage("decode");
  std::vector<BYTE> png;
  std::string reason;
  if (!ReadWholeFile(o.input, png, &reason)) {
    fprintf(stderr, "skintool: cannot read %s: %s\n", o.input.c_str(), reason.c_str());
    return 1;
  }

  PngDecoder d;
  PngInit(&d);
  if (!PngAttachBytes(&d, png.data(), png.size())) return Fail(o.input, "attach", d);
  uint64_t pixels = uint64_t(d.width) * d.height;
  if (pixels > o.maxPixels) {
    std::string limit = std::to_string(o.maxPixels) + (o.maxPixels == kDefaultMaxPixels ? " (4096 x 4096)" : "");
    fprintf(stderr, "skintool: %s: %s x %s is %s pixels, more than decode's limit of %s; raise it with "
            "--max-pixels N\n", o.input.c_str(), std::to_string(d.width).c_str(), std::to_string(d.height).c_str(),
            std::to_string(pixels).c_str(), limit.c_str());
    PngRelease(&d);
    return 1;
  }
  if (!PngDecode(&d)) return Fail(o.input, "decode", d);
  HBITMAP bitmap = PngCreateBitmap(&d, nullptr, o.format, o.mode);
  if (!bitmap) return Fail(o.input, "bitmap creation", d);

  // The header and colour table the decoder built for the bitmap; its bit
  // count is read from the bitmap itself.
  PngBitmapInfo built;
  DWORD defaultFormat = 0;
  PngFillBitmapInfo(&d, reinterpret_cast<BITMAPINFO *>(&built), &defaultFormat);
  PngRelease(&d);

  BITMAPINFOHEADER header;
  std::vector<RGBQUAD> colors;
  std::vector<BYTE> rows;
  bool read = ReadBitmap(bitmap, built, header, colors, rows);
  DeleteObject(bitmap);
  if (!read) {
    fprintf(stderr, "skintool: cannot read the bitmap back\n");
    return 1;
  }
  if (!WriteWholeFile(o.output, BmpFile(header, colors, rows), &reason)) {
    fprintf(stderr, "skintool: cannot write %s: %s\n", o.output.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}
