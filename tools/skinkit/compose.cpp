/*
 * Draws by writing pixels into a Canvas that the caller owns. Every drawing routine ends in Put,
 * which drops points off the canvas, so positions may lie partly or wholly outside it. Colours
 * replace what was there, alpha included; nothing is blended. MakeCanvas sizes the buffer that the
 * others write to, and Scaled reads a finished canvas and returns a new one.
 */
#include "tools/skinkit/compose.h"

#include <algorithm>

namespace {

// Rows of the 3 x 5 digits, three bits a row, high bit on the left.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void Put(Canvas &canvas, int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  uint8_t *p = canvas.At(x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

}  // namespace

Canvas MakeCanvas(int width, int height, Rgba fill) {
  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  // Widening each factor before the multiplication keeps the product out of int.
  canvas.rgba.resize(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < canvas.rgba.size(); i += 4) {
    canvas.rgba[i] = fill.r;
    canvas.rgba[i + 1] = fill.g;
    canvas.rgba[i + 2] = fill.b;
    canvas.rgba[i + 3] = fill.a;
  }
  return canvas;
}

void DrawImage(Canvas &canvas, const Image &image, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int ix = sx + x, iy = sy + y;
      // Tested here because Put checks only the destination.
      if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) continue;
      const uint8_t *p = image.At(ix, iy);
      if (IsKeyColour(p)) continue;
      Put(canvas, dx + x, dy + y, Rgba{p[0], p[1], p[2], p[3]});
    }
  }
}

void FillRect(Canvas &canvas, int left, int top, int right, int bottom, Rgba colour) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) Put(canvas, x, y, colour);
}

void OutlineRect(Canvas &canvas, int left, int top, int right, int bottom, Rgba colour) {
  // Without this an empty rectangle would still leave marks: with top and bottom both 4, rows 4
  // and 3 would be drawn.
  if (left >= right || top >= bottom) return;
  for (int x = left; x < right; ++x) {
    Put(canvas, x, top, colour);
    Put(canvas, x, bottom - 1, colour);
  }
  for (int y = top; y < bottom; ++y) {
    Put(canvas, left, y, colour);
    Put(canvas, right - 1, y, colour);
  }
}

int TextWidth(const std::string &text, int pixel) {
  // Three font pixels and a gap for each character, less the last gap: two digits at pixel 2 give
  // 2 * 4 * 2 - 2 = 14.
  return text.empty() ? 0 : int(text.size()) * 4 * pixel - pixel;
}

int TextHeight(int pixel) { return 5 * pixel; }

void DrawText(Canvas &canvas, int x, int y, const std::string &text, int pixel, Rgba colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipped characters keep their place, as left is counted from i.
    if (text[i] < '0' || text[i] > '9') continue;
    const uint8_t *rows = kDigits[text[i] - '0'];
    int left = x + int(i) * 4 * pixel;
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 3; ++column)
        if (rows[row] & (4 >> column))
          FillRect(canvas, left + column * pixel, y + row * pixel, left + (column + 1) * pixel,
                   y + (row + 1) * pixel, colour);
  }
}

Canvas Scaled(const Canvas &canvas, int n) {
  if (n <= 1) return canvas;
  Canvas out = MakeCanvas(canvas.width * n, canvas.height * n, Rgba{0, 0, 0, 0});
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) std::copy_n(canvas.At(x / n, y / n), 4, out.At(x, y));
  return out;
}
