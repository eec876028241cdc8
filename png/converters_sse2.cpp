#include "png/converters_sse2.h"

#if PNG_HAVE_SSE2_PATHS

#include <emmintrin.h>

// Every load stays inside the source's `length` bytes and every store inside
// the bytes the converter reports; what is left over goes one unit at a time.

PNG_SSE2_FUNCTION DWORD ConvertCopySse2(const BYTE *source, DWORD length, BYTE *destination) {
  DWORD i = 0;
  for (; i + 16 <= length; i += 16)
    _mm_storeu_si128((__m128i *)(destination + i), _mm_loadu_si128((const __m128i *)(source + i)));
  for (; i < length; ++i) destination[i] = source[i];
  return length;
}

// Output byte p of an RGB to BGR swap is source byte p + 2, p or p - 2 as p
// modulo 3 is 0, 1 or 2. Three loads, at +2, 0 and -2, masked by that
// pattern, make 16 output bytes; as 16 is 1 modulo 3, the pattern takes
// three phases, one per 16-byte block of a 48-byte step.
struct RgbSwapMasks {
  BYTE bytes[3][3][16];  // [phase][0: +2, 1: 0, 2: -2][byte]
};

static constexpr RgbSwapMasks MakeRgbSwapMasks() {
  RgbSwapMasks masks{};
  for (int phase = 0; phase < 3; ++phase)
    for (int from = 0; from < 3; ++from)
      for (int t = 0; t < 16; ++t) masks.bytes[phase][from][t] = (t + phase) % 3 == from ? 0xFF : 0;
  return masks;
}

alignas(16) static constexpr RgbSwapMasks kRgbSwapMasks = MakeRgbSwapMasks();

// 16 output bytes at `at` whose first byte lies `phase` bytes past a
// multiple of 3 counted from the start of the row.
PNG_SSE2_INLINE static void SwapRgbBlock(const BYTE *from, BYTE *to, int phase) {
  const __m128i *mask = (const __m128i *)kRgbSwapMasks.bytes[phase];
  const __m128i ahead = _mm_and_si128(_mm_loadu_si128((const __m128i *)(from + 2)), mask[0]);
  const __m128i here = _mm_and_si128(_mm_loadu_si128((const __m128i *)from), mask[1]);
  const __m128i behind = _mm_and_si128(_mm_loadu_si128((const __m128i *)(from - 2)), mask[2]);
  _mm_storeu_si128((__m128i *)to, _mm_or_si128(_mm_or_si128(ahead, here), behind));
}

// 48 bytes (16 pixels) from offset `i`, a multiple of 3 and at least 3; reads
// 2 bytes either side.
PNG_SSE2_INLINE static void SwapRgbStep(const BYTE *source, BYTE *destination, DWORD i) {
  SwapRgbBlock(source + i, destination + i, 0);
  SwapRgbBlock(source + i + 16, destination + i + 16, 1);
  SwapRgbBlock(source + i + 32, destination + i + 32, 2);
}

PNG_SSE2_FUNCTION DWORD ConvertRgbToBgrSse2(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD bytes = length / 3 * 3;
  DWORD i = 0;
  // The first pixel alone, so that the load at -2 never reads before the
  // source; each step reads 2 bytes beyond its end. The last step is placed
  // to end 2 bytes before the row (overlapping the one before, which it
  // rewrites with the same bytes), leaving one pixel.
  if (bytes >= 3 + 48 + 2) {
    destination[0] = source[2];
    destination[1] = source[1];
    destination[2] = source[0];
    for (i = 3; i + 48 + 2 <= bytes; i += 48) SwapRgbStep(source, destination, i);
    if (i < bytes - 3) {
      i = (bytes - 48 - 2) / 3 * 3;
      SwapRgbStep(source, destination, i);
      i += 48;
    }
  }
  for (; i < bytes; i += 3) {
    destination[i] = source[i + 2];
    destination[i + 1] = source[i + 1];
    destination[i + 2] = source[i];
  }
  return bytes;
}

PNG_SSE2_FUNCTION DWORD ConvertRgbaToBgraSse2(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD bytes = length & ~3u;
  const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0x000000FF);
  const __m128i third = _mm_set1_epi32(0x00FF0000);
  DWORD i = 0;
  // Four pixels per step: in each 32-bit lane R G B A (little-endian) red
  // and blue change places, green and alpha stay.
  for (; i + 16 <= bytes; i += 16) {
    const __m128i pixels = _mm_loadu_si128((const __m128i *)(source + i));
    const __m128i swapped =
        _mm_or_si128(_mm_and_si128(pixels, greenAlpha),
                     _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), low),
                                  _mm_and_si128(_mm_slli_epi32(pixels, 16), third)));
    _mm_storeu_si128((__m128i *)(destination + i), swapped);
  }
  for (; i < bytes; i += 4) {
    destination[i] = source[i + 2];
    destination[i + 1] = source[i + 1];
    destination[i + 2] = source[i];
    destination[i + 3] = source[i + 3];
  }
  return bytes;
}

#endif  // PNG_HAVE_SSE2_PATHS
