#include "bench/bench_images.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <math.h>

namespace {

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> bytes;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    fprintf(stderr, "bench: cannot read %s\n", path.c_str());
    exit(2);
  }
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) != 0) bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(f);
  return bytes;
}

uint32_t Big32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Header fields and the joined IDAT data.
void Describe(BenchImage *image) {
  const std::vector<uint8_t> &png = image->png;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = Big32(&png[at]);
    const uint8_t *type = &png[at + 4];
    const uint8_t *data = &png[at + 8];
    if (memcmp(type, "IHDR", 4) == 0) {
      image->width = Big32(data);
      image->height = Big32(data + 4);
      image->channels = data[9] == 6 ? 4 : 3;
      image->interlaced = data[12] == 1;
    } else if (memcmp(type, "IDAT", 4) == 0) {
      image->zlib.insert(image->zlib.end(), data, data + length);
    }
    at += 12 + size_t(length);
  }
  // Raw size: what zlib inflates the stream to.
  z_stream z = {};
  inflateInit(&z);
  std::vector<uint8_t> out(1 << 16);
  z.next_in = image->zlib.data();
  z.avail_in = uInt(image->zlib.size());
  size_t total = 0;
  int status;
  do {
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    status = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  } while (status == Z_OK);
  inflateEnd(&z);
  image->rawSize = uint32_t(total);
}

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng at zlib's default level with all filters, chosen adaptively per row.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t> &pixels, uint32_t width,
                               uint32_t height, uint32_t channels, bool interlaced) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    fprintf(stderr, "bench: libpng could not write an image\n");
    exit(2);
  }
  png_set_write_fn(png, &file, WriteCallback, nullptr);
  png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(&pixels[size_t(y) * width * channels]);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// A small deterministic generator, so every run decodes the same bytes.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// Photo-like: smooth shading with fine texture and sensor noise; no two
// rows alike, so matches are short and most bytes come from literals.
std::vector<uint8_t> Photo(uint32_t size) {
  std::vector<uint8_t> pixels(size_t(size) * size * 3);
  Random random{0x12345678u};
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      const double u = double(x) / size, v = double(y) / size;
      const double shade = 0.5 + 0.25 * sin(6.0 * u + 2.0 * sin(5.0 * v)) +
                           0.15 * cos(9.0 * v - 3.0 * u) + 0.05 * sin(40.0 * u * v);
      uint8_t *p = &pixels[(size_t(y) * size + x) * 3];
      for (int c = 0; c < 3; ++c) {
        const double tint = shade * (0.8 + 0.15 * c) + 0.1 * sin(3.0 * u * (c + 1));
        const int noise = int(random.Next() % 9) - 4;
        int value = int(tint * 230.0) + noise;
        p[c] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
  }
  return pixels;
}

// UI-like: flat panels, buttons with one-pixel borders and soft alpha
// edges, text-like marks; long runs and repeated rows, long matches.
std::vector<uint8_t> FlatUi(uint32_t size) {
  std::vector<uint8_t> pixels(size_t(size) * size * 4);
  Random random{0x9E3779B9u};
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      uint8_t *p = &pixels[(size_t(y) * size + x) * 4];
      p[0] = 240; p[1] = 240; p[2] = 245; p[3] = 255;  // window background
      if (y < 32) { p[0] = 40; p[1] = 60; p[2] = 110; }  // title bar
      if (x < 180 && y >= 32) { p[0] = 225; p[1] = 228; p[2] = 235; }  // side panel
    }
  }
  // Buttons: a grid of rounded rectangles with borders and alpha at the corners.
  for (uint32_t by = 60; by + 40 < size; by += 56) {
    for (uint32_t bx = 200; bx + 120 < size; bx += 136) {
      const uint8_t r = uint8_t(60 + random.Next() % 160), g = uint8_t(60 + random.Next() % 160),
                    b = uint8_t(60 + random.Next() % 160);
      for (uint32_t y = by; y < by + 40; ++y) {
        for (uint32_t x = bx; x < bx + 120; ++x) {
          uint8_t *p = &pixels[(size_t(y) * size + x) * 4];
          const bool border = y == by || y == by + 39 || x == bx || x == bx + 119;
          const bool corner = (y - by < 3 || by + 39 - y < 3) && (x - bx < 3 || bx + 119 - x < 3);
          p[0] = border ? uint8_t(r / 2) : r;
          p[1] = border ? uint8_t(g / 2) : g;
          p[2] = border ? uint8_t(b / 2) : b;
          p[3] = corner ? 96 : 255;
          // A label: a few dark marks in the middle of the button.
          if (y >= by + 15 && y < by + 25 && x >= bx + 20 && x < bx + 100 &&
              ((x * 7 + y * 3 + bx) % 11 < 4)) {
            p[0] = 20; p[1] = 20; p[2] = 20;
          }
        }
      }
    }
  }
  return pixels;
}

const char *const kNames[] = {"note", "icons", "glyphs", "buttons", "photo", "flat_ui",
                              "photo_adam7"};

// One image by its index in kNames; the generated ones are made only when
// asked for, which matters under valgrind.
BenchImage Build(size_t index) {
  BenchImage image;
  image.name = kNames[index];
  image.resourceId = 25000 + uint32_t(index);
  const uint32_t size = 1024;
  if (index < 4) {
    image.png = ReadFile(std::string(BREVANE_SOURCE_DIR) + "/skin/" + image.name + ".png");
  } else if (image.name == "flat_ui") {
    image.png = EncodePng(FlatUi(size), size, size, 4, false);
  } else {
    image.png = EncodePng(Photo(size), size, size, 3, image.name == "photo_adam7");
  }
  Describe(&image);
  return image;
}

}  // namespace

const std::vector<BenchImage> &BenchImages() {
  static const std::vector<BenchImage> images = [] {
    std::vector<BenchImage> all;
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) all.push_back(Build(i));
    return all;
  }();
  return images;
}

const BenchImage *FindBenchImage(const std::string &name) {
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    if (name != kNames[i]) continue;
    static BenchImage found;
    found = Build(i);
    return &found;
  }
  return nullptr;
}
