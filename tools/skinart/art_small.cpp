// The small artwork: icon strip, glyph pair and button strip. Each picture is
// drawn on a character canvas, one letter per pixel, and the letters are
// then turned into colours from a palette; fills get a soft light from the
// upper left, outlines stay flat so the edge against the key colour is hard.
#include "skinart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// One row of a lookup table from a canvas letter to a colour. paletteColour searches a table from
// the front, so the first entry with a letter wins. '.' needs no entry, because paint and
// drawButtons deal with it before the lookup.
struct PaletteEntry {
    char letter;
    Rgb colour;
    bool shaded;  // takes the light from the upper left
};

// Gold and beige, after the paper.
const PaletteEntry kIconPalette[] = {
    {'o', {70, 42, 18}, false},    // outline
    {'m', {128, 82, 38}, true},    // mid brown
    {'d', {176, 122, 46}, true},   // dark gold
    {'g', {214, 162, 66}, true},   // gold
    {'y', {242, 204, 110}, true},  // light gold
    {'b', {226, 204, 156}, true},  // beige
    {'w', {250, 240, 214}, true},  // cream
    {'l', {172, 140, 96}, false},  // ruled line
    {'h', {255, 250, 236}, false}, // highlight
};

struct Canvas {
    int width, height;
    std::string cells;  // '.' is key colour
    // Unchecked, so the caller keeps x and y inside the canvas: on a 16-wide canvas, x = 16 in row
    // 0 would reach the first cell of row 1.
    char& operator()(int x, int y) { return cells[size_t(y) * width + x]; }
    char get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return '.';
        return cells[size_t(y) * width + x];
    }
};

Canvas blank(int w, int h) { return {w, h, std::string(size_t(w) * h, '.')}; }

using Shape = std::function<bool(int x, int y)>;
using Fill = std::function<char(int x, int y)>;

// Paints a shape, its own border (any pixel with a neighbour outside the
// shape, the canvas edge included) in outline and the rest with fill.
void stamp(Canvas& c, const Shape& inside, const Fill& fill) {
    // The shape is asked only about cells inside the canvas, so it may leave out limits the canvas
    // already sets. Cells outside the shape keep what was drawn before, which makes the order of
    // stamps the order of layers.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (!inside(x, y)) continue;
            bool border = false;
            // Diagonal neighbours count too. A part three pixels wide therefore keeps one line of
            // fill between two of outline, and a part two pixels wide comes out as outline alone.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= c.width || ny >= c.height || !inside(nx, ny))
                        border = true;
                }
            c(x, y) = border ? 'o' : fill(x, y);
        }
}

Fill solid(char letter) {
    return [letter](int, int) { return letter; };
}

// Draws a grid of text rows; '.' leaves the canvas as it is, ' ' is key.
void overlay(Canvas& c, int ox, int oy, const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            char ch = rows[y][x];
            if (ch == '.') continue;
            c(ox + int(x), oy + int(y)) = ch == ' ' ? '.' : ch;
        }
}

// Projects the point onto the line and limits t to 0..1, so beyond an end the distance is to that
// end. For the segment (0, 0)-(10, 0) and the point (13, 4), t is 1.3, becomes 1, and the result
// is 5. The two ends must differ, or the division is by zero.
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    double vx = bx - ax, vy = by - ay;
    double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

Rgb paletteColour(const PaletteEntry* palette, size_t count, char letter, int x, int y, int w,
                  int h) {
    for (size_t i = 0; i < count; ++i) {
        if (palette[i].letter != letter) continue;
        Rgb c = palette[i].colour;
        if (!palette[i].shaded) return c;
        // On a 16 x 16 canvas t runs from 0.9375 at the top left pixel to -0.9375 at the bottom
        // right, so f goes from 1.1125 to 0.8875 and a red of 214 becomes 238 or 190.
        double t = ((w - 1) * 0.5 - x) / w + ((h - 1) * 0.5 - y) / h;  // -1 .. 1
        double f = 1 + 0.12 * t;
        // Without the clamp a bright channel would wrap: cream's red of 250 times 1.1125 rounds to
        // 278, which as a byte is 22.
        auto q = [f](uint8_t v) { return uint8_t(std::clamp(std::lround(v * f), 0L, 255L)); };
        return {q(c.r), q(c.g), q(c.b)};
    }
    throw std::runtime_error(std::string("no palette entry for '") + letter + "'");
}

// Key cells are written as well, so the canvas replaces what the image held there. The light is
// computed from the canvas position and so falls the same way wherever the canvas is placed.
void paint(ArtImage& img, int ox, int oy, const Canvas& c, const PaletteEntry* palette, size_t count) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            char ch = c.get(x, y);
            at(img, ox + x, oy + y) =
                ch == '.' ? kKey : paletteColour(palette, count, ch, x, y, c.width, c.height);
        }
}

// ---- icons, 16 x 16 ---------------------------------------------------------

Canvas clockIcon() {
    Canvas c = blank(16, 16);
    const double cx = 7.5, cy = 7.5;
    // The two halves cancel, leaving the distance from (7.5, 7.5). The limit of 7.6 below lets the
    // disc touch each canvas edge with two pixels: (0, 7) lies at 7.52, (0, 6) at 7.65.
    auto r = [&](int x, int y) { return std::hypot(x + 0.5 - cx - 0.5, y + 0.5 - cy - 0.5); };
    stamp(c, [&](int x, int y) { return r(x, y) <= 7.6; }, [&](int x, int y) {
        return r(x, y) > 5.6 ? ((x + y) < 15 ? 'y' : 'd') : 'w';
    });
    // Ring between rim and face, then the hour marks and the hands.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (c(x, y) != 'o' && c(x, y) != '.' && r(x, y) > 5.1 && r(x, y) <= 5.9) c(x, y) = 'm';
    // The hands meet at (8, 8), one running up to row 5, the other right to column 11. They must
    // follow the stamp, which would paint the face over them.
    overlay(c, 0, 0, {
        "................",
        "................",
        "................",
        "........m.......",
        "................",
        "........o.......",
        "........o.......",
        "........o.......",
        "...m....oooo.m..",
        "................",
        "................",
        "................",
        "........m.......",
        "................",
    });
    return c;
}

Canvas sheetAndPencilIcon() {
    Canvas c = blank(16, 16);
    stamp(c, [](int x, int y) { return x >= 1 && x <= 11 && y >= 1 && y <= 14; }, solid('w'));
    // The five lines are drawn before the pencil so that it lies on top of them.
    for (int y = 4; y <= 12; y += 2)
        for (int x = 3; x <= 9; ++x) c(x, y) = 'l';
    // The pencil lies along the falling diagonal x + y = 15, point at the
    // lower left; each anti-diagonal is one stripe of its body.
    auto across = [](int x, int y) { return x + y - 15; };
    auto along = [](int x, int y) { return x - y; };  // -8 at the point, 13 at the end
    Shape pencil = [&](int x, int y) {
        int a = across(x, y), b = along(x, y);
        if (b < -7 || b > 13) return false;
        // The point tapers: b of -7 or -6 gives 0, -5 gives 1, and from -4 on the half width is 2.
        // The test above keeps b + 7 from going negative.
        int halfWidth = b < -4 ? (b + 7) / 2 : 2;
        return std::abs(a) <= halfWidth;
    };
    stamp(c, pencil, [&](int x, int y) {
        int a = across(x, y), b = along(x, y);
        if (b <= -5) return 'b';                      // sharpened wood
        if (b >= 10) return 'm';                      // the cap at the end
        if (b >= 8) return 'w';                       // ferrule
        return a < 0 ? 'y' : (a == 0 ? 'g' : 'd');    // lit, middle, shaded facet
    });
    // The pencil shape ends at (4, 11), where a is 0 and b is -7; these two cells carry the same
    // diagonal on to the lower left.
    c(2, 13) = 'o';  // graphite at the point
    c(3, 12) = 'o';
    return c;
}

Canvas padlockIcon() {
    Canvas c = blank(16, 16);
    // Shackle: an arch of two radii above the body.
    auto shackle = [](int x, int y) {
        double dx = x + 0.5 - 8, dy = y + 0.5 - 6.5;
        double r = std::hypot(dx, dy);
        if (y <= 6) return r <= 5.6 && r >= 2.4;
        // The legs run down to row 8, behind the body that starts at row 7. The outline that stamp
        // puts across their feet is then hidden by the body.
        return y <= 8 && ((x >= 2 && x <= 4) || (x >= 11 && x <= 13));
    };
    stamp(c, shackle, solid('b'));
    stamp(c, [](int x, int y) { return x >= 1 && x <= 14 && y >= 7 && y <= 15; },
          [](int, int y) { return y <= 8 ? 'y' : (y >= 13 ? 'd' : 'g'); });
    overlay(c, 6, 9, {
        ".oo.",
        "oooo",
        "oooo",
        ".oo.",
        ".oo.",
    });
    return c;
}

Canvas flagIcon() {
    Canvas c = blank(16, 16);
    // The cloth ripples: the rising slopes face the light, the falling ones not.
    const double phase = 0.62;
    // Rounding leaves just -1, 0 or 1, so a column's top edge moves between rows 1 and 3: x = 4
    // gives 0, x = 6 gives 1, x = 11 gives -1. The height stays at nine rows.
    auto wave = [&](int x) { return int(std::lround(0.9 * std::sin((x - 4) * phase))); };
    Shape flag = [&](int x, int y) {
        if (x < 3 || x > 15) return false;
        int top = 2 + wave(x);
        return y >= top && y <= top + 8;
    };
    stamp(c, flag, [&](int x, int y) {
        // Cosine follows the slope of the sine in wave, so one number per column picks the shade.
        // The light band is counted from the column's own top edge, so it ripples with the cloth.
        double slope = std::cos((x - 4) * phase);
        if (y - 2 - wave(x) <= 2 && slope > 0.3) return 'y';
        return slope > -0.3 ? 'g' : 'd';
    });
    // The pole in front of the hoist, with a knob on top.
    stamp(c, [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 15; }, solid('b'));
    overlay(c, 0, 0, {
        ".ooo",
        "oyyo",
        "oodo",
    });
    // Must follow the overlay, which put 'd' here; beige lets the pole's fill run up to the knob.
    c(2, 2) = 'b';
    return c;
}

Canvas tickIcon() {
    Canvas c = blank(16, 16);
    auto d = [](int x, int y) {
        double px = x + 0.5, py = y + 0.5;
        // The stroke is made of the points near either of two segments that share the corner (6.5,
        // 12); taking the smaller distance joins them without a seam.
        return std::min(distanceToSegment(px, py, 3, 8.5, 6.5, 12),
                        distanceToSegment(px, py, 6.5, 12, 13, 3.5));
    };
    stamp(c, [&](int x, int y) { return d(x, y) <= 2.3; }, [&](int x, int y) {
        return d(x, y) < 0.8 ? 'y' : 'g';
    });
    return c;
}

Canvas keyIcon() {
    Canvas c = blank(16, 16);
    auto bow = [](int x, int y) { return std::hypot(x + 0.5 - 4.5, y + 0.5 - 7.5); };
    Shape key = [&](int x, int y) {
        if (bow(x, y) <= 4.6) return true;
        if (x >= 7 && x <= 15 && y >= 6 && y <= 9) return true;   // shaft
        if ((x == 11 || x == 12 || x == 14 || x == 15) && y >= 9 && y <= 12) return true;  // bits
        return false;
    };
    stamp(c, key, [&](int, int y) { return y <= 7 ? 'y' : 'g'; });
    // The hole in the bow.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double r = bow(x, y);
            // r is measured from pixel (4, 7), so 1.5 clears a 3 x 3 block and 2.5 adds a ring of
            // twelve outline pixels. Without the ring gold would touch the key colour, which
            // checkIcons counts as a failure.
            if (r <= 1.5) c(x, y) = '.';
            else if (r <= 2.5) c(x, y) = 'o';
        }
    c(13, 10) = 'o';
    c(13, 11) = '.';
    c(13, 12) = '.';
    return c;
}

Canvas pinIcon() {
    // A pushpin seen from the side: cap, waist, collar and needle.
    Canvas c = blank(16, 16);
    overlay(c, 0, 0, {
        "................",
        "....oooooooo....",
        "...owyyyggggo...",
        "...oyggggggdo...",
        "....oooooooo....",
        ".....oyggdo.....",
        ".....oyggdo.....",
        ".....oyggdo.....",
        "..oooooooooooo..",
        "..owyyygggggdo..",
        "..oooooooooooo..",
        ".......oo.......",
        ".......oo.......",
        ".......oo.......",
        "........o.......",
        "................",
    });
    return c;
}

// ---- glyph pair, two 13 x 12 cells --------------------------------------------

const PaletteEntry kGlyphPalette[] = {
    {'o', {78, 48, 22}, false},    // dark brown outline
    {'b', {236, 220, 178}, false}, // light beige
    {'v', {128, 124, 58}, false},  // olive
};

Canvas overlappingSquares() {
    Canvas c = blank(12, 12);
    // The lower limits are left to the canvas, whose edge also supplies the outline there. The
    // second square covers the first in columns and rows 4 to 7, and its outline keeps olive and
    // beige apart.
    stamp(c, [](int x, int y) { return x <= 7 && y <= 7; }, solid('v'));
    stamp(c, [](int x, int y) { return x >= 4 && y >= 4; }, solid('b'));
    return c;
}

Canvas diagonalCross() {
    Canvas c = blank(12, 12);
    // Each bar is five diagonals wide. Away from the crossing, stamp turns the two on either side
    // into outline and leaves a beige line along the middle one.
    stamp(c, [](int x, int y) { return std::abs(x - y) <= 2 || std::abs(x + y - 11) <= 2; },
          solid('b'));
    return c;
}

// ---- buttons, 12 x 12 -------------------------------------------------------

const PaletteEntry kButtonPalette[] = {
    {'#', {58, 34, 14}, false},    // glyph ink
    {'R', {214, 40, 32}, false},   // rainbow
    {'O', {238, 132, 24}, false},
    {'Y', {246, 222, 40}, false},
    {'G', {52, 164, 58}, false},
    {'B', {40, 112, 214}, false},
    {'I', {64, 52, 160}, false},
    {'V', {136, 62, 196}, false},
    {'M', {70, 190, 70}, false},   // marker green
};

// Glyphs over the 10 x 10 face inside the bevel; '.' shows the face.
const std::vector<std::string> kButtonGlyphs[12] = {
    {"..........",
     "......##..",
     ".....###..",
     ".....#.#..",
     "....#..#..",
     "....#..#..",
     "...######.",
     "...#...#..",
     "..##..###.",
     ".........."},
    {".......#..",
     "....#.###.",
     "...##..#..",
     "...##..#..",
     "..#.#..#..",
     "..####.#..",
     ".#..#..#..",
     "##.###.#..",
     "......###.",
     ".......#.."},
    {"..........",
     ".########.",
     ".#RRRRRR#.",
     ".#OOOOOO#.",
     ".#YYYYYY#.",
     ".#GGGGGG#.",
     ".#BBBBBB#.",
     ".#IIIIII#.",
     ".#VVVVVV#.",
     ".########."},
    {"..........",
     "..######..",
     "..##..###.",
     "..##...##.",
     "..######..",
     "..##...##.",
     "..##...##.",
     "..##..###.",
     "..######..",
     ".........."},
    {"..........",
     "......##..",
     "......##..",
     "..........",
     ".....###..",
     ".....##...",
     "....##....",
     "....##....",
     "...####...",
     ".........."},
    {"..........",
     "..##..##..",
     "..##..##..",
     "..##..##..",
     "..##..##..",
     "..##..##..",
     "..######..",
     "...####...",
     "..........",
     ".########."},
    {"..........",
     "...####...",
     "..##..##..",
     "..##......",
     "##########",
     "......##..",
     "..##..##..",
     "...####...",
     "..........",
     ".........."},
    {"..........",
     "......##..",
     ".....###..",
     ".....#.#..",
     "....#..#..",
     "...######.",
     "...#...#..",
     "..##..###.",
     "MMMMMMMMMM",
     "MMMMMMMMMM"},
    {"..........",
     "#########.",
     "..........",
     "######....",
     "..........",
     "########..",
     "..........",
     "#####.....",
     "..........",
     ".........."},
    {"..........",
     "##########",
     "..........",
     "..######..",
     "..........",
     ".########.",
     "..........",
     "...####...",
     "..........",
     ".........."},
    {"..........",
     ".#########",
     "..........",
     "....######",
     "..........",
     "..########",
     "..........",
     ".....#####",
     "..........",
     ".........."},
    {"..........",
     "##.#######",
     "##........",
     "..........",
     "##.######.",
     "##........",
     "..........",
     "##.#######",
     "##........",
     ".........."},
};

const Rgb kBevelLight = {252, 236, 180};
const Rgb kBevelDark = {122, 80, 30};
const Rgb kFaceTop = {246, 216, 124};
const Rgb kFaceBottom = {198, 146, 58};

Rgb buttonFace(int x, int y) {
    if (x == 0 || y == 0) return kBevelLight;
    if (x == 11 || y == 11) return kBevelDark;
    // t is 0 on row 1 and 1 on row 10, the two ends of the face inside the bevel. On row 4 it is
    // 1/3, so red is 246 - 16 = 230.
    double t = (y - 1) / 9.0;
    auto lerp = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * t)); };
    return {lerp(kFaceTop.r, kFaceBottom.r), lerp(kFaceTop.g, kFaceBottom.g),
            lerp(kFaceTop.b, kFaceBottom.b)};
}

}  // namespace

ArtImage drawIcons() {
    ArtImage img = makeImage(112, 16, kKey);
    const Canvas icons[7] = {clockIcon(), sheetAndPencilIcon(), padlockIcon(), flagIcon(),
                             tickIcon(),  keyIcon(),            pinIcon()};
    for (int k = 0; k < 7; ++k)
        paint(img, 16 * k, 0, icons[k], kIconPalette, std::size(kIconPalette));
    return img;
}

ArtImage drawGlyphs() {
    ArtImage img = makeImage(26, 12, kKey);
    // The canvases are 12 wide in cells of 13, so columns 0 and 13 stay key colour. No glyph
    // colour is shaded, because checkGlyphs expects exactly four colours, the key included.
    paint(img, 1, 0, overlappingSquares(), kGlyphPalette, std::size(kGlyphPalette));
    paint(img, 14, 0, diagonalCross(), kGlyphPalette, std::size(kGlyphPalette));
    return img;
}

ArtImage drawButtons() {
    ArtImage img = makeImage(144, 12, kKey);
    for (int k = 0; k < 12; ++k) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                bool corner = (x == 0 || x == 11) && (y == 0 || y == 11);
                Rgb c = corner ? kKey : buttonFace(x, y);
                if (!corner && x >= 1 && x <= 10 && y >= 1 && y <= 10) {
                    // Pixel (1, 1) takes the glyph's first letter. at() throws when a row is
                    // missing, and the next test catches a wrong width before row[x - 1] is read.
                    const std::string& row = kButtonGlyphs[k].at(y - 1);
                    if (row.size() != 10) throw std::runtime_error("button glyph row width");
                    char ch = row[x - 1];
                    // Position (0, 0) in a 1 x 1 area makes t zero, so the glyph colour would stay
                    // unchanged even if its entry were shaded.
                    if (ch != '.')
                        c = paletteColour(kButtonPalette, std::size(kButtonPalette), ch, 0, 0, 1, 1);
                }
                at(img, 12 * k + x, y) = c;
            }
    }
    return img;
}
