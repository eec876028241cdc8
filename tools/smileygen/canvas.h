// An 18 x 18 picture on the key colour, and the text-grid stamps it is
// drawn with. Every picture is built from grids so that it reads as a
// recipe and stays byte-for-byte reproducible.
#ifndef SMILEYGEN_CANVAS_H
#define SMILEYGEN_CANVAS_H

#include <cstdint>
#include <string>
#include <vector>

namespace smileygen {

constexpr int kSize = 18;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// The host keys this colour out; it marks "no picture here".
constexpr Rgb kKey{255, 0, 255};

// Rows of palette letters, top row first. In a stamp '.' leaves the pixel
// alone and '_' punches a hole (key colour).
using Grid = std::vector<std::string>;

// Tones of one body colour, light to dark, plus its outline. Grid digits
// '0'..'5' resolve through the canvas's current ramp, so one stamp serves a
// yellow face and a green one alike.
struct Ramp {
  Rgb outline;    // '0'
  Rgb highlight;  // '1'
  Rgb light;      // '2'
  Rgb base;       // '3'
  Rgb shade;      // '4'
  Rgb deep;       // '5'
};

class Canvas {
 public:
  Canvas();

  Rgb get(int x, int y) const { return px_[y][x]; }
  void set(int x, int y, Rgb c);
  bool isKey(int x, int y) const { return px_[y][x] == kKey; }

  void setRamp(const Ramp& r) { ramp_ = r; }
  const Ramp& ramp() const { return ramp_; }

  // Draws grid with its top-left cell at (x, y); cells off the canvas are
  // clipped.
  void stamp(int x, int y, const Grid& g);
  // Same, mirrored left-right (for symmetric pairs of eyes, brows, hands).
  void stampMirrored(int x, int y, const Grid& g);
  // Replaces the whole picture by a full 18 x 18 grid ('.' is key colour).
  void paint(const Grid& g);

  // Recolours every pixel equal to from.
  void replace(Rgb from, Rgb to);

  Rgb resolve(char c) const;

 private:
  Rgb px_[kSize][kSize];
  Ramp ramp_;
};

}  // namespace smileygen

#endif
