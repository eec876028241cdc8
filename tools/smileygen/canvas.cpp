#include "canvas.h"

#include <cstdio>
#include <cstdlib>

namespace smileygen {

namespace {

// The shared palette legend. Pinks and purples keep green well above 64 so
// that nothing drawn can be mistaken for the key colour.
struct Legend {
  char letter;
  Rgb colour;
};

const Legend kLegend[] = {
    {'K', {30, 24, 34}},    // black: outlines, pupils
    {'k', {78, 70, 82}},    // dark grey
    {'L', {128, 128, 140}}, // grey
    {'l', {186, 188, 198}}, // light grey
    {'W', {255, 255, 255}}, // white
    {'w', {214, 222, 236}}, // white in shadow
    {'R', {226, 36, 36}},   // red
    {'r', {150, 20, 26}},   // dark red
    {'E', {255, 120, 96}},  // red highlight
    {'M', {104, 22, 26}},   // inside of a mouth
    {'P', {250, 128, 150}}, // pink: tongues, cheeks
    {'p', {206, 80, 104}},  // dark pink
    {'o', {255, 146, 28}},  // orange
    {'q', {196, 92, 10}},   // dark orange
    {'B', {40, 104, 222}},  // blue
    {'b', {124, 184, 255}}, // light blue
    {'d', {20, 46, 124}},   // dark blue
    {'c', {84, 222, 246}},  // cyan
    {'G', {44, 164, 52}},   // green
    {'g', {136, 222, 104}}, // light green
    {'h', {20, 88, 30}},    // dark green
    {'N', {134, 78, 32}},   // brown
    {'n', {194, 134, 72}},  // light brown
    {'m', {76, 42, 14}},    // dark brown
    {'Y', {255, 220, 48}},  // yellow
    {'y', {255, 246, 166}}, // pale yellow
    {'u', {204, 150, 20}},  // gold / dark yellow
    {'V', {140, 80, 184}},  // purple
    {'v', {196, 160, 230}}, // lilac
    {'s', {255, 214, 178}}, // skin light
    {'S', {226, 160, 120}}, // skin shade
};

}  // namespace

Canvas::Canvas() : ramp_{} {
  for (auto& row : px_)
    for (auto& p : row) p = kKey;
}

void Canvas::set(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
  px_[y][x] = c;
}

Rgb Canvas::resolve(char c) const {
  switch (c) {
    case '_': return kKey;
    case '0': return ramp_.outline;
    case '1': return ramp_.highlight;
    case '2': return ramp_.light;
    case '3': return ramp_.base;
    case '4': return ramp_.shade;
    case '5': return ramp_.deep;
    default: break;
  }
  for (const Legend& l : kLegend)
    if (l.letter == c) return l.colour;
  // A typo in a grid is a bug in the artwork: stop rather than guess.
  std::fprintf(stderr, "smileygen: unknown palette letter '%c'\n", c);
  std::exit(2);
}

void Canvas::stamp(int x, int y, const Grid& g) {
  for (size_t row = 0; row < g.size(); ++row)
    for (size_t col = 0; col < g[row].size(); ++col) {
      char c = g[row][col];
      if (c == '.' || c == ' ') continue;
      set(x + static_cast<int>(col), y + static_cast<int>(row), resolve(c));
    }
}

void Canvas::stampMirrored(int x, int y, const Grid& g) {
  for (size_t row = 0; row < g.size(); ++row) {
    const std::string& s = g[row];
    for (size_t col = 0; col < s.size(); ++col) {
      char c = s[s.size() - 1 - col];
      if (c == '.' || c == ' ') continue;
      set(x + static_cast<int>(col), y + static_cast<int>(row), resolve(c));
    }
  }
}

void Canvas::paint(const Grid& g) {
  if (g.size() != kSize) {
    std::fprintf(stderr, "smileygen: full grid has %zu rows\n", g.size());
    std::exit(2);
  }
  for (int y = 0; y < kSize; ++y) {
    if (g[y].size() != kSize) {
      std::fprintf(stderr, "smileygen: full grid row %d has %zu cells\n", y, g[y].size());
      std::exit(2);
    }
    for (int x = 0; x < kSize; ++x) {
      char c = g[y][x];
      px_[y][x] = (c == '.') ? kKey : resolve(c);
    }
  }
}

void Canvas::replace(Rgb from, Rgb to) {
  for (auto& row : px_)
    for (auto& p : row)
      if (p == from) p = to;
}

}  // namespace smileygen
