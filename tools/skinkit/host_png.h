// An author's PNG file in the form the host gets from a skin: 8 bits per
// sample, not interlaced, RGB or RGBA. Files already in that form keep
// their bytes; any other PNG that our decoder reads is decoded and
// written again.
#ifndef TOOLS_SKINKIT_HOST_PNG_H
#define TOOLS_SKINKIT_HOST_PNG_H

#include <cstdint>
#include <string>
#include <vector>

struct HostPng {
  std::vector<uint8_t> bytes;
  bool converted = false;
  std::string from;  // what it was, when converted: "palette, 4-bit, Adam7"
};

// `channels` is 3 (RGB) or 4 (RGBA). False with `problem` set when the file
// is no PNG our decoder reads, or holds what the host form would lose
// (transparency in an RGB image).
bool MakeHostPng(const std::vector<uint8_t> &file, int channels, HostPng &out, std::string &problem);

// Any PNG our decoder reads as top-down RGBA, 8 bits a sample; false with
// `problem` set otherwise.
bool DecodeToRgba(const std::vector<uint8_t> &file, int &width, int &height, std::vector<uint8_t> &rgba,
                  std::string &problem);

#endif  // TOOLS_SKINKIT_HOST_PNG_H
