// Encoding PNG bytes of RGB or RGBA pixels.
#ifndef TOOLS_SKINKIT_PNG_OUT_H
#define TOOLS_SKINKIT_PNG_OUT_H

#include <cstdint>
#include <vector>

// 8-bit, not interlaced PNG bytes of top-down rows of `channels` samples
// (3: RGB, 4: RGBA). False when the encoder refuses.
bool EncodePng(int width, int height, int channels, const uint8_t *pixels, std::vector<uint8_t> &out);

#endif  // TOOLS_SKINKIT_PNG_OUT_H
