/*
 * Lays the pictures out in a grid, magnified, in one RGB buffer in memory, then saves that buffer
 * as a PNG through libpng. Pictures and numbers are drawn through Image::put, which clips at the
 * edges. The two input lists run in parallel: entry i of pictures gives the id printed under entry
 * i of canvases.
 */
#include "contact_sheet.h"

#include <png.h>

#include <cstdio>

namespace smileygen {

namespace {

// 3 x 5 digits, one string of 15 cells per digit.
const char* const kDigits[10] = {
    "###" "#.#" "#.#" "#.#" "###",  // 0
    ".#." "##." ".#." ".#." "###",  // 1
    "###" "..#" "###" "#.." "###",  // 2
    "###" "..#" ".##" "..#" "###",  // 3
    "#.#" "#.#" "###" "..#" "..#",  // 4
    "###" "#.." "###" "..#" "###",  // 5
    "###" "#.." "###" "#.#" "###",  // 6
    "###" "..#" ".#." ".#." ".#.",  // 7
    "###" "#.#" "###" "#.#" "###",  // 8
    "###" "#.#" "###" "..#" "###",  // 9
};

// rgb must hold w * h * 3 bytes before put is called: top row first and no padding, as
// png_write_row takes them.
struct Image {
  int w, h;
  std::vector<uint8_t> rgb;
  void put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = c.r; p[1] = c.g; p[2] = c.b;
  }
};

// A digit takes 4 cells across, 3 drawn and 1 blank, each dot pixels square: 8042 at dot 2 is 30
// pixels wide. n must not be negative, since kDigits has no minus sign.
void drawNumber(Image& img, int x, int y, int n, int dot) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  for (int i = 0; text[i]; ++i) {
    const char* glyph = kDigits[text[i] - '0'];
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx)
        if (glyph[gy * 3 + gx] == '#')
          for (int sy = 0; sy < dot; ++sy)
            for (int sx = 0; sx < dot; ++sx)
              img.put(x + (i * 4 + gx) * dot + sx, y + gy * dot + sy, {20, 20, 20});
  }
}

}  // namespace

bool writeContactSheet(const std::string& path, const std::vector<Picture>& pictures,
                       const std::vector<Canvas>& canvases, int scale, int columns) {
  const int margin = 8;
  const int dot = 2;
  const int cellW = kSize * scale + margin;
  const int cellH = kSize * scale + 5 * dot + 2 * margin;
  // Rounded up to make room for a part-filled last row: 25 pictures in 10 columns need 3 rows.
  // columns must be above zero.
  const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
  Image img{columns * cellW + margin, rows * cellH + margin, {}};
  img.rgb.assign(static_cast<size_t>(img.w) * img.h * 3, 250);

  for (size_t i = 0; i < pictures.size(); ++i) {
    const int ox = margin + static_cast<int>(i % columns) * cellW;
    const int oy = margin + static_cast<int>(i / columns) * cellH;
    for (int y = 0; y < kSize * scale; ++y)
      for (int x = 0; x < kSize * scale; ++x) {
        Rgb p = canvases[i].get(x / scale, y / scale);
        if (p == kKey) {
          bool dark = ((x / 6) + (y / 6)) % 2 != 0;
          p = dark ? Rgb{196, 196, 196} : Rgb{226, 226, 226};
        }
        img.put(ox + x, oy + y, p);
      }
    drawNumber(img, ox, oy + kSize * scale + 4, pictures[i].id, dot);
  }

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero, so a
  // failure in a later png call also ends in this branch.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.h; ++y)
    png_write_row(png, &img.rgb[static_cast<size_t>(y) * img.w * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace smileygen
