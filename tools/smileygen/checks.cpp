#include "checks.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace smileygen {

namespace {

std::string fmt(int id, const char* what, int x = -1, int y = -1) {
  char buf[160];
  if (x >= 0)
    std::snprintf(buf, sizeof buf, "%d: %s at (%d,%d)", id, what, x, y);
  else
    std::snprintf(buf, sizeof buf, "%d: %s", id, what);
  return buf;
}

// A pixel the host could mistake for the hole.
bool nearKey(Rgb p) {
  return std::abs(p.r - 255) < 64 && p.g < 64 && std::abs(p.b - 255) < 64;
}

// What a blend of a colour toward magenta looks like: red and blue both
// well above green.
bool magentaTinted(Rgb p) {
  int lo = p.r < p.b ? p.r : p.b;
  return lo - p.g > 96;
}

int luma(Rgb p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; }

// Pictures whose drawing reaches into corners: the corners named here must
// be covered, the others stay key colour.
struct CornerRule {
  int id;
  bool topLeft, topRight, bottomLeft, bottomRight;  // true: must be covered
};
const CornerRule kCovered[] = {
    {8042, false, true, false, true},   // smoke at the right edge
    {8090, false, false, true, true},   // long hair
    {8112, false, false, true, true},   // hanging sign
};

}  // namespace

std::vector<std::string> checkSet(const std::vector<Picture>& pictures,
                                  const std::vector<Canvas>& canvases) {
  std::vector<std::string> errors;
  if (pictures.size() != static_cast<size_t>(kLastId - kFirstId + 1))
    errors.push_back("wrong number of pictures");
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i].id != kFirstId + static_cast<int>(i))
      errors.push_back(fmt(pictures[i].id, "out of sequence"));

  std::map<std::string, int> seen;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const int id = pictures[i].id;
    const Canvas& c = canvases[i];

    bool want[4] = {false, false, false, false};  // TL, TR, BL, BR covered
    for (const CornerRule& r : kCovered)
      if (r.id == id) {
        want[0] = r.topLeft; want[1] = r.topRight;
        want[2] = r.bottomLeft; want[3] = r.bottomRight;
      }
    const int cx[4] = {0, kSize - 1, 0, kSize - 1};
    const int cy[4] = {0, 0, kSize - 1, kSize - 1};
    const char* cname[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    for (int k = 0; k < 4; ++k) {
      bool covered = !c.isKey(cx[k], cy[k]);
      if (covered != want[k]) {
        std::string m = std::string(cname[k]) + (want[k] ? " corner not covered" : " corner not key colour");
        errors.push_back(fmt(id, m.c_str()));
      }
    }

    int keyCount = 0;
    std::string sig;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        Rgb p = c.get(x, y);
        sig.push_back(static_cast<char>(p.r));
        sig.push_back(static_cast<char>(p.g));
        sig.push_back(static_cast<char>(p.b));
        if (p == kKey) { ++keyCount; continue; }
        if (nearKey(p)) errors.push_back(fmt(id, "colour near the key colour", x, y));
        bool edge = false;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
          int nx = x + dx[k], ny = y + dy[k];
          if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && c.isKey(nx, ny)) edge = true;
        }
        if (edge && magentaTinted(p)) errors.push_back(fmt(id, "edge blends toward the key colour", x, y));
        if (edge && luma(p) > 190) errors.push_back(fmt(id, "light pixel borders the hole (needs an outline)", x, y));
      }
    // Nearly the whole square is drawing for a face, a symbol still a good
    // part of it.
    if (keyCount > 250) errors.push_back(fmt(id, "too little drawn"));
    if (keyCount < 20) errors.push_back(fmt(id, "too little background"));

    auto it = seen.find(sig);
    if (it != seen.end()) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "identical to %d", it->second);
      errors.push_back(fmt(id, buf));
    } else {
      seen[sig] = id;
    }
  }
  return errors;
}

}  // namespace smileygen
