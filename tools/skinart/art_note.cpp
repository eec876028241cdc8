// The note paper: aged parchment with a torn, darkened border, creases,
// stains and a drawing pin near the top edge. All noise is hashed from the
// pixel position, so every run draws the same sheet.
#include "skinart.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace {

const int kSize = 200;

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour c, double f) { return {c.r * f, c.g * f, c.b * f}; }
Colour tint(Colour c, Colour f) { return {c.r * f.r, c.g * f.g, c.b * f.b}; }

Rgb toRgb(Colour c) {
    auto q = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    return {q(c.r), q(c.g), q(c.b)};
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smoothstep(double e0, double e1, double v) {
    double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

uint32_t hash3(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(seed) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

double lattice(int x, int y, int seed) { return (hash3(x, y, seed) & 0xffffff) / double(0x1000000); }

double valueNoise(double x, double y, int seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Layered value noise in [0, 1].
double fbm(double x, double y, int seed, int octaves) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x, y, seed + 101 * o) * amp;
        norm += amp;
        amp *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

// ---- data tables ------------------------------------------------------------

// Bites out of the border, where the paper tore unevenly.
struct Notch {
    double x, y, radius;
};
const Notch kNotches[] = {
    {62, -3.5, 6.5}, {203, 72, 7.5}, {121, 203.5, 8.5}, {-3, 122, 7}, {176, 202.5, 5.5},
};

// Creases: a fold shades one side lighter and the other darker, fading
// with distance, over a limited length.
struct Fold {
    double x, y, angleDegrees, halfLength, strength, width;
};
const Fold kFolds[] = {
    {70, 100, 62, 95, 0.045, 14}, {130, 120, -35, 90, 0.040, 18}, {100, 60, 12, 80, 0.030, 9},
    {40, 150, -70, 60, 0.035, 10}, {160, 160, 40, 55, 0.035, 12}, {150, 55, 100, 55, 0.030, 8},
    {30, 60, 30, 45, 0.030, 7},    {110, 175, -8, 70, 0.030, 8},  {85, 130, 135, 50, 0.025, 6},
    {175, 100, 80, 60, 0.030, 9},
};

struct Stain {
    double x, y, radius;
    bool ring;        // a cup ring rather than a blotch
    double strength;
};
const Stain kStains[] = {
    {52, 132, 15, true, 0.70},  {158, 108, 13, false, 0.50}, {36, 66, 7, false, 0.45},
    {118, 158, 6, false, 0.40}, {178, 182, 9, false, 0.55},  {95, 88, 4, false, 0.35},
};

// The drawing pin: a domed head seen slightly from above, its side showing
// below the top, and its shadow thrown to the lower right on the paper.
struct PinShape {
    double cx, cy;       // top surface centre
    double rx, ry;       // top surface radii
    double sideDrop;     // how far the side shows below the top
    double shadowDx, shadowDy, shadowGrow;
};
const PinShape kPin = {139.5, 10.2, 11.2, 9.8, 3.4, 4.5, 5.5, 1.5};

const Colour kPaperLight = {236, 217, 172};
const Colour kPaperAged = {214, 184, 128};
const Colour kBurnt = {160, 106, 54};
const Colour kOutline = {96, 60, 30};
const Colour kStainTint = {0.90, 0.82, 0.68};

const Colour kPinBase = {134, 80, 40};
const Colour kPinSide = {84, 48, 22};
const Colour kPinLight = {238, 196, 148};
const Colour kPinOutline = {50, 28, 12};

// ---- the sheet ----------------------------------------------------------------

double roundedSquareDistance(double x, double y, double half, double radius) {
    double qx = std::fabs(x - 100) - (half - radius), qy = std::fabs(y - 100) - (half - radius);
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

std::vector<uint8_t> paperMask() {
    std::vector<uint8_t> mask(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double d = roundedSquareDistance(px, py, 95.55, 9);
            d += (valueNoise(px / 28, py / 28, 10) - 0.5) * 2 * 1.6;
            d += (fbm(px / 9, py / 9, 11, 3) - 0.5) * 2 * 2.4;
            d += (valueNoise(px / 2.1, py / 2.1, 12) - 0.5) * 2 * 1.1;
            for (const Notch& n : kNotches) {
                double r = std::hypot(px - n.x, py - n.y);
                r += (valueNoise(px / 2.5, py / 2.5, 13) - 0.5) * 2.0;
                d = std::max(d, n.radius - r);
            }
            mask[y * kSize + x] = d < 0;
        }
    // Keep the one sheet: drop specks of paper cut off by the tear, and
    // fill any pinholes, so the edge is a single clean outline.
    auto flood = [&](int sx, int sy, uint8_t value, std::vector<uint8_t>& seen) {
        std::vector<int> stack = {sy * kSize + sx};
        seen[stack[0]] = 1;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            int x = i % kSize, y = i / kSize;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
                int j = ny * kSize + nx;
                if (!seen[j] && mask[j] == value) {
                    seen[j] = 1;
                    stack.push_back(j);
                }
            }
        }
    };
    std::vector<uint8_t> sheet(kSize * kSize, 0);
    flood(100, 100, 1, sheet);
    std::vector<uint8_t> outside(kSize * kSize, 0);
    for (int i = 0; i < kSize; ++i) {
        const int border[4][2] = {{i, 0}, {i, kSize - 1}, {0, i}, {kSize - 1, i}};
        for (auto& b : border) {
            int j = b[1] * kSize + b[0];
            if (!sheet[j] && !outside[j]) {
                // Flood through everything that is not the sheet.
                std::vector<int> stack = {j};
                outside[j] = 1;
                while (!stack.empty()) {
                    int k = stack.back();
                    stack.pop_back();
                    int x = k % kSize, y = k / kSize;
                    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                    for (int m = 0; m < 4; ++m) {
                        int nx = x + dx[m], ny = y + dy[m];
                        if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
                        int q = ny * kSize + nx;
                        if (!outside[q] && !sheet[q]) {
                            outside[q] = 1;
                            stack.push_back(q);
                        }
                    }
                }
            }
        }
    }
    for (int i = 0; i < kSize * kSize; ++i) mask[i] = !outside[i];
    return mask;
}

// Chamfer distance (in pixels) from each paper pixel to the nearest hole.
std::vector<double> distanceToEdge(const std::vector<uint8_t>& mask) {
    const double big = 1e9;
    std::vector<double> d(kSize * kSize);
    for (int i = 0; i < kSize * kSize; ++i) d[i] = mask[i] ? big : 0;
    auto relax = [&](int x, int y, int dx, int dy, double cost) {
        int nx = x + dx, ny = y + dy;
        double other = (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) ? 0 : d[ny * kSize + nx];
        d[y * kSize + x] = std::min(d[y * kSize + x], other + cost);
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            relax(x, y, -1, 0, 1);
            relax(x, y, 0, -1, 1);
            relax(x, y, -1, -1, 1.4142);
            relax(x, y, 1, -1, 1.4142);
        }
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = kSize - 1; x >= 0; --x) {
            relax(x, y, 1, 0, 1);
            relax(x, y, 0, 1, 1);
            relax(x, y, 1, 1, 1.4142);
            relax(x, y, -1, 1, 1.4142);
        }
    return d;
}

double foldShade(double px, double py) {
    double shade = 1;
    for (const Fold& f : kFolds) {
        double a = f.angleDegrees * M_PI / 180;
        double ux = std::cos(a), uy = std::sin(a);  // along the crease
        double dx = px - f.x, dy = py - f.y;
        double along = dx * ux + dy * uy;
        double across = -dx * uy + dy * ux;
        double reach = 1 - smoothstep(f.halfLength * 0.6, f.halfLength, std::fabs(along));
        if (reach <= 0) continue;
        double side = across >= 0 ? 1 : -1;
        shade += reach * f.strength * side * std::exp(-std::fabs(across) / f.width);
        if (std::fabs(across) < 0.7) shade -= reach * 0.05;  // the crease line itself
    }
    return shade;
}

double stainAmount(double px, double py) {
    double total = 0;
    for (const Stain& s : kStains) {
        double r = std::hypot(px - s.x, py - s.y);
        double wobble = 1 + (valueNoise(px / 4, py / 4, 31) - 0.5) * 0.35;
        double rr = r / (s.radius * wobble);
        double a;
        if (s.ring) {
            a = std::exp(-std::pow((rr - 1) * s.radius / 1.3, 2)) + 0.25 * (1 - smoothstep(0.6, 1, rr));
        } else {
            a = (1 - smoothstep(0.3, 1, rr)) * (0.7 + 0.3 * valueNoise(px / 2, py / 2, 32));
            a += 0.6 * std::exp(-std::pow((rr - 0.95) * s.radius / 1.0, 2));  // dried rim
        }
        total += s.strength * a;
    }
    return clamp01(total);
}

// Top surface of the pin head, in its own unit coordinates.
bool onPinTop(double px, double py, double& u, double& v) {
    u = (px - kPin.cx) / kPin.rx;
    v = (py - kPin.cy) / kPin.ry;
    return u * u + v * v <= 1;
}

bool onPinSide(double px, double py) {
    for (double drop = 0; drop <= kPin.sideDrop; drop += 0.25) {
        double u = (px - kPin.cx) / kPin.rx, v = (py - kPin.cy - drop) / kPin.ry;
        if (u * u + v * v <= 1) return true;
    }
    return false;
}

// A flat round head with a bevelled lip and a low dome in the middle.
Colour pinTopColour(double u, double v) {
    double r = std::sqrt(u * u + v * v);
    const double lx = -0.62, ly = -0.78;  // light from the upper left, in the plane
    double facing = r > 0 ? (u * lx + v * ly) / r : 0;  // +1 where the rim faces the light
    Colour c = scale(kPinBase, 1.0 - 0.18 * (u + v));
    if (r > 0.80) {
        c = scale(kPinBase, 1.0 + 0.45 * facing);  // the lip
    } else if (r > 0.70) {
        c = scale(kPinBase, 1.0 - 0.30 * facing);  // the groove inside the lip
    } else if (r < 0.42) {
        double nz = std::sqrt(std::max(0.0, 1 - (r / 0.42) * (r / 0.42)));
        double diffuse = 0.5 + 0.5 * ((u / 0.42) * lx + (v / 0.42) * ly) * 0.9 + 0.3 * nz;
        c = scale(kPinBase, 0.55 + 0.6 * diffuse);
    }
    double specular = std::exp(-((u + 0.16) * (u + 0.16) + (v + 0.2) * (v + 0.2)) / 0.008);
    double glint = 0.8 * std::exp(-((u + 0.58) * (u + 0.58) + (v + 0.62) * (v + 0.62)) / 0.012);
    return mix(c, kPinLight, clamp01(specular + glint));
}

}  // namespace

NoteArt drawNote() {
    NoteArt art;
    art.image = makeImage(kSize, kSize, kKey);
    art.pinMask.assign(kSize * kSize, 0);
    std::vector<uint8_t> paper = paperMask();
    std::vector<double> edge = distanceToEdge(paper);

    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double px = x + 0.5, py = y + 0.5;
            int i = y * kSize + x;
            if (!paper[i]) continue;
            Colour c = mix(kPaperLight, kPaperAged, smoothstep(0.3, 0.75, fbm(px / 45, py / 45, 1, 3)));
            c = scale(c, 1 + (fbm(px / 12, py / 12, 2, 3) - 0.5) * 0.10);
            c = scale(c, 1 + (valueNoise(px / 5, py / 1.4, 3) - 0.5) * 0.04);  // fibres
            c = scale(c, 1 + (lattice(x, y, 4) - 0.5) * 0.03);                  // grain
            c = scale(c, foldShade(px, py));
            double stain = stainAmount(px, py);
            c = mix(c, tint(c, kStainTint), stain);

            double burnWidth = 7 + 6 * fbm(px / 10, py / 10, 5, 2);
            double burn = std::pow(1 - clamp01((edge[i] - 1) / burnWidth), 1.7);
            c = mix(c, kBurnt, burn * 0.85);

            // Shadow of the pin head on the paper.
            double su = (px - kPin.cx - kPin.shadowDx) / (kPin.rx + kPin.shadowGrow);
            double sv = (py - kPin.cy - kPin.shadowDy) / (kPin.ry + kPin.shadowGrow);
            double shadow = 1 - smoothstep(0.55, 1.0, std::sqrt(su * su + sv * sv));
            c = scale(c, 1 - 0.42 * shadow);

            if (edge[i] < 1.5) c = scale(kOutline, 0.92 + 0.16 * lattice(x, y, 6));
            at(art.image, x, y) = toRgb(c);
        }

    // The pin goes on last; it overhangs the torn top edge.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double px = x + 0.5, py = y + 0.5, u, v;
            bool top = onPinTop(px, py, u, v);
            bool side = !top && onPinSide(px, py);
            if (!top && !side) continue;
            art.pinMask[y * kSize + x] = 1;
            Colour c = top ? pinTopColour(u, v) : scale(kPinSide, 1 - 0.25 * std::fabs(u));
            at(art.image, x, y) = toRgb(c);
        }
    // A dark rim around the pin wherever it meets something else.
    std::vector<uint8_t> rim(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (!art.pinMask[y * kSize + x]) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || nx >= kSize || ny < 0 || ny >= kSize) continue;
                    if (!art.pinMask[ny * kSize + nx]) rim[y * kSize + x] = 1;
                }
        }
    for (int i = 0; i < kSize * kSize; ++i)
        if (rim[i]) art.image.pixels[i] = toRgb(kPinOutline);
    return art;
}
