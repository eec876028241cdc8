// An author's PNG file, held to the rules every input of a skin or an
// emoticon library must meet, and put in the form the host gets: 8 bits
// per sample, not interlaced, RGB or RGBA. Files already in that form keep
// their bytes; any other is decoded and written again.
#ifndef TOOLS_SKINKIT_HOST_PNG_H
#define TOOLS_SKINKIT_HOST_PNG_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skinkit/png_chunks.h"

// The largest side decoded when no size is asked for (a preview).
const uint32_t kAuthorPngMaxSide = 4096;

struct AuthorPng {
  PngFileInfo info;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top-down, no padding
};

// Reads a PNG file as the host's readers would have it: chunks whole with
// true CRCs (which the skin's own decoder does not check), each type four
// ASCII letters, one IHDR first, a PLTE of whole entries, as many as the
// pixels can index, where the colour type needs one and none where it
// forbids one, before the image data,
// nothing after IEND, no tRNS, and every pixel opaque, since the key colour
// alone shows through. Its image data must be whole, which the skin's own
// decoder does not ask: one unbroken run of IDAT chunks, a stream that ends
// in its final block within it, exactly the raw size decoded, a true
// Adler-32 and nothing after it. `width` x `height` is the size the IHDR must state,
// checked before anything is decoded; 0 x 0 takes any size up to
// kAuthorPngMaxSide. False with `problem` set.
bool ReadAuthorPng(const std::vector<uint8_t> &file, uint32_t width, uint32_t height, AuthorPng &png,
                   std::string &problem);

// The image data rule of ReadAuthorPng alone, for a PNG already in a
// library: false with `problem` naming the cut or the damage. A file the
// decoder cannot attach, or larger than kAuthorPngMaxSide a side, is left
// to the checks of its form.
bool ImageDataIntact(const uint8_t *file, size_t size, std::string &problem);

// Decodes any PNG our decoder reads, at most kAuthorPngMaxSide a side,
// holding it to none of the rules above: a folder shown as it is.
bool DecodeAuthorPng(const std::vector<uint8_t> &file, AuthorPng &png, std::string &problem);

struct HostPng {
  std::vector<uint8_t> bytes;
  bool converted = false;
  std::string from;  // what it was, when converted: "palette, 4-bit, Adam7"
};

// `channels` is 3 (RGB) or 4 (RGBA). False with `problem` set when the file
// breaks a rule of ReadAuthorPng.
bool MakeHostPng(const std::vector<uint8_t> &file, int channels, uint32_t width, uint32_t height, HostPng &out,
                 std::string &problem);

#endif  // TOOLS_SKINKIT_HOST_PNG_H
