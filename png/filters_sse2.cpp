#include "png/filters_sse2.h"

#if PNG_HAVE_SSE2_PATHS

#include <emmintrin.h>
#include <stdint.h>

#include "png/filter_predictors.h"
#include "png/reconstruct.h"

// Every load and store stays inside the row's n bytes: a pixel is moved as
// 4 bytes only while 4 bytes are left, and the last 3-byte pixel of a row
// (which would reach one byte past it) goes through the scalar tail.
typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedDword;

PNG_SSE2_INLINE static __m128i LoadPixel(const BYTE *p) {
  return _mm_cvtsi32_si128(int(*(const UnalignedDword *)p));
}

PNG_SSE2_INLINE static void StorePixel(BYTE *p, __m128i v) {
  *(UnalignedDword *)p = uint32_t(_mm_cvtsi128_si32(v));
}

// Up has no dependency along the row: 16 bytes per step.
PNG_SSE2_INLINE static void Up(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  DWORD i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i sum = _mm_add_epi8(_mm_loadu_si128((const __m128i *)(x + i)),
                                     _mm_loadu_si128((const __m128i *)(b + i)));
    _mm_storeu_si128((__m128i *)(out + i), sum);
  }
  UpTail(x, b, out, i, n);
}

PNG_SSE2_INLINE static void Copy(const BYTE *x, BYTE *out, DWORD n) {
  DWORD i = 0;
  for (; i + 16 <= n; i += 16)
    _mm_storeu_si128((__m128i *)(out + i), _mm_loadu_si128((const __m128i *)(x + i)));
  for (; i < n; ++i) out[i] = x[i];
}

// Sub, Average and Paeth depend on the pixel to the left: one pixel per
// step, all its bytes at once. The left pixel (a) and the one above it (c)
// start as zeros, which is what the first pixel of a row is reconstructed
// against; bytes never carry into each other, so the fourth byte of a
// 3-byte pixel (the next pixel's first) is rewritten by the next step.
template <DWORD kDistance>
PNG_SSE2_INLINE static void Sub(const BYTE *x, BYTE *out, DWORD n) {
  __m128i a = _mm_setzero_si128();
  DWORD i = 0;
  for (; i + 4 <= n; i += kDistance) {
    a = _mm_add_epi8(a, LoadPixel(x + i));
    StorePixel(out + i, a);
  }
  SubTail(x, out, i, n, kDistance);
}

// One pixel of Average against its left neighbour `a`; gives the pixel.
PNG_SSE2_INLINE static __m128i AveragePixel(const BYTE *x, const BYTE *b, BYTE *out, __m128i a) {
  const __m128i above = LoadPixel(b);
  // pavgb rounds up; the filter rounds down, which differs by the low bit
  // of a ^ b.
  const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, above),
                                       _mm_and_si128(_mm_xor_si128(a, above), _mm_set1_epi8(1)));
  const __m128i pixel = _mm_add_epi8(LoadPixel(x), average);
  StorePixel(out, pixel);
  return pixel;
}

// Four pixels a step while the fourth still has 4 bytes, which spares three
// of every four rounds of loop control, then one at a time.
template <DWORD kDistance>
PNG_SSE2_INLINE static void Average(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  __m128i a = _mm_setzero_si128();
  DWORD i = 0;
  for (; i + 3 * kDistance + 4 <= n; i += 4 * kDistance) {
    a = AveragePixel(x + i, b + i, out + i, a);
    a = AveragePixel(x + i + kDistance, b + i + kDistance, out + i + kDistance, a);
    a = AveragePixel(x + i + 2 * kDistance, b + i + 2 * kDistance, out + i + 2 * kDistance, a);
    a = AveragePixel(x + i + 3 * kDistance, b + i + 3 * kDistance, out + i + 3 * kDistance, a);
  }
  for (; i + 4 <= n; i += kDistance) a = AveragePixel(x + i, b + i, out + i, a);
  AverageTail(x, b, out, i, n, kDistance);
}

PNG_SSE2_INLINE static __m128i Abs16(__m128i v) {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

template <DWORD kDistance>
PNG_SSE2_INLINE static void Paeth(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero;  // 16-bit lanes from here on
  __m128i c = zero;
  DWORD i = 0;
  for (; i + 4 <= n; i += kDistance) {
    const __m128i above = _mm_unpacklo_epi8(LoadPixel(b + i), zero);
    const __m128i bMinusC = _mm_sub_epi16(above, c);
    const __m128i aMinusC = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bMinusC);
    const __m128i pb = Abs16(aMinusC);
    const __m128i pc = Abs16(_mm_add_epi16(bMinusC, aMinusC));
    // a when pa <= pb and pa <= pc; else b when pb <= pc; else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i bOrC =
        _mm_xor_si128(above, _mm_and_si128(_mm_xor_si128(above, c), _mm_cmpgt_epi16(pb, pc)));
    const __m128i predictor = _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, bOrC), notA));
    const __m128i pixel = _mm_add_epi8(LoadPixel(x + i), _mm_packus_epi16(predictor, zero));
    StorePixel(out + i, pixel);
    a = _mm_unpacklo_epi8(pixel, zero);
    c = above;
  }
  PaethTail(x, b, out, i, n, kDistance);
}

template <DWORD kDistance>
PNG_SSE2_INLINE static bool Unfilter(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  switch (type) {
    case kPngFilterNone:
      Copy(x, out, n);
      return true;
    case kPngFilterSub:
      Sub<kDistance>(x, out, n);
      return true;
    case kPngFilterUp:
      Up(x, b, out, n);
      return true;
    case kPngFilterAverage:
      Average<kDistance>(x, b, out, n);
      return true;
    case kPngFilterPaeth:
      Paeth<kDistance>(x, b, out, n);
      return true;
    default:
      return false;
  }
}

PNG_SSE2_FUNCTION bool PngUnfilterRowSse2Distance3(DWORD type, const BYTE *x, const BYTE *b,
                                                   BYTE *out, DWORD n) {
  return Unfilter<3>(type, x, b, out, n);
}

PNG_SSE2_FUNCTION bool PngUnfilterRowSse2Distance4(DWORD type, const BYTE *x, const BYTE *b,
                                                   BYTE *out, DWORD n) {
  return Unfilter<4>(type, x, b, out, n);
}

#endif  // PNG_HAVE_SSE2_PATHS
