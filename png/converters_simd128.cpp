#include "png/converters_simd128.h"

#if PNG_HAVE_SIMD128_PATHS

#include <wasm_simd128.h>

// Every load stays inside the source's `length` bytes and every store inside
// the bytes the converter reports; what is left over goes one unit at a time.

DWORD ConvertCopySimd128(const BYTE *source, DWORD length, BYTE *destination) {
  DWORD i = 0;
  for (; i + 16 <= length; i += 16) wasm_v128_store(destination + i, wasm_v128_load(source + i));
  for (; i < length; ++i) destination[i] = source[i];
  return length;
}

// Output byte t of a 16-byte block is source byte t + 2, t or t - 2 as the
// block's first byte lies `kPhase` bytes past a pixel and t + kPhase modulo
// 3 is 0, 1 or 2; those bytes span 20, from -2 to 17, which two loads (at
// -2 and at +2) cover, so one shuffle makes the block. As 16 is 1 modulo 3
// the phase steps by one a block, three blocks a 48-byte step.
constexpr int SwapLane(int t, int phase) {
  const int from = t + ((t + phase) % 3 == 0 ? 2 : (t + phase) % 3 == 1 ? 0 : -2);
  return from + 2 < 16 ? from + 2 : 16 + from - 2;
}

template <int kPhase>
static inline void SwapRgbBlock(const BYTE *from, BYTE *to) {
  const v128_t behind = wasm_v128_load(from - 2);
  const v128_t ahead = wasm_v128_load(from + 2);
  wasm_v128_store(to, wasm_i8x16_shuffle(behind, ahead, SwapLane(0, kPhase), SwapLane(1, kPhase),
                                         SwapLane(2, kPhase), SwapLane(3, kPhase),
                                         SwapLane(4, kPhase), SwapLane(5, kPhase),
                                         SwapLane(6, kPhase), SwapLane(7, kPhase),
                                         SwapLane(8, kPhase), SwapLane(9, kPhase),
                                         SwapLane(10, kPhase), SwapLane(11, kPhase),
                                         SwapLane(12, kPhase), SwapLane(13, kPhase),
                                         SwapLane(14, kPhase), SwapLane(15, kPhase)));
}

DWORD ConvertRgbToBgrSimd128(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD bytes = length / 3 * 3;
  DWORD i = 0;
  // Steps start one pixel in, so that the load at -2 stays inside the
  // source, and read 2 bytes past their end; the last is moved back to end
  // 2 bytes before the row, rewriting what the one before wrote with the
  // same bytes. The pixels before and after go singly.
  if (bytes >= 3 + 48 + 2) {
    const DWORD last = (bytes - 48 - 2) / 3 * 3;
    for (i = 3;; i += 48) {
      if (i > last) i = last;
      SwapRgbBlock<0>(source + i, destination + i);
      SwapRgbBlock<1>(source + i + 16, destination + i + 16);
      SwapRgbBlock<2>(source + i + 32, destination + i + 32);
      if (i == last) break;
    }
    destination[0] = source[2];
    destination[1] = source[1];
    destination[2] = source[0];
    i = last + 48;
  }
  for (; i < bytes; i += 3) {
    destination[i] = source[i + 2];
    destination[i + 1] = source[i + 1];
    destination[i + 2] = source[i];
  }
  return bytes;
}

DWORD ConvertRgbaToBgraSimd128(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD bytes = length & ~3u;
  DWORD i = 0;
  // Four pixels per shuffle: red and blue change places, green and alpha
  // stay.
  for (; i + 16 <= bytes; i += 16) {
    const v128_t pixels = wasm_v128_load(source + i);
    wasm_v128_store(destination + i, wasm_i8x16_shuffle(pixels, pixels, 2, 1, 0, 3, 6, 5, 4, 7, 10,
                                                        9, 8, 11, 14, 13, 12, 15));
  }
  for (; i < bytes; i += 4) {
    destination[i] = source[i + 2];
    destination[i + 1] = source[i + 1];
    destination[i + 2] = source[i];
    destination[i + 3] = source[i + 3];
  }
  return bytes;
}

#endif  // PNG_HAVE_SIMD128_PATHS
