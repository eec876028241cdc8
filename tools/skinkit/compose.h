// An RGBA canvas and what the preview and the sheet draw on it: images
// with the key colour keyed out, rectangle outlines and a tiny digit font.
#ifndef TOOLS_SKINKIT_COMPOSE_H
#define TOOLS_SKINKIT_COMPOSE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/pixels.h"

struct Rgba {
  uint8_t r, g, b, a;
};

struct Canvas {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top-down rows, no padding

  uint8_t *At(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const uint8_t *At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Canvas MakeCanvas(int width, int height, Rgba fill);

// Draws the part of `image` from (sx, sy), w x h, with its top-left at
// (dx, dy), clipped to the canvas. Key-colour pixels are left out, so
// whatever lies below shows through; every other pixel is copied.
void DrawImage(Canvas &canvas, const Image &image, int sx, int sy, int w, int h, int dx, int dy);
void FillRect(Canvas &canvas, int left, int top, int right, int bottom, Rgba colour);
// A one-pixel frame just inside left, top, right, bottom (exclusive).
void OutlineRect(Canvas &canvas, int left, int top, int right, int bottom, Rgba colour);

// Digits 3 x 5 font pixels each with one pixel between; `pixel` is the
// size of a font pixel. Characters other than digits are left blank.
int TextWidth(const std::string &text, int pixel);
int TextHeight(int pixel);
void DrawText(Canvas &canvas, int x, int y, const std::string &text, int pixel, Rgba colour);

// Every pixel becomes an n x n block.
Canvas Scaled(const Canvas &canvas, int n);

#endif  // TOOLS_SKINKIT_COMPOSE_H
