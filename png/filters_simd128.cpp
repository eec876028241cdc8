#include "png/filters_simd128.h"

#if PNG_HAVE_SIMD128_PATHS

#include <wasm_simd128.h>

#include "png/filter_predictors.h"
#include "png/reconstruct.h"

// The SSE2 loops' plan in SIMD128's terms: a pixel is moved as 4 bytes only
// while 4 bytes are left, so every load and store stays inside the row, and
// the last 3-byte pixel of a row goes through the scalar tail.

static inline v128_t LoadPixel(const BYTE *p) { return wasm_v128_load32_zero(p); }

static inline void StorePixel(BYTE *p, v128_t v) { wasm_v128_store32_lane(p, v, 0); }

// Up has no dependency along the row: 16 bytes per step.
static inline void Up(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  DWORD i = 0;
  for (; i + 16 <= n; i += 16)
    wasm_v128_store(out + i, wasm_i8x16_add(wasm_v128_load(x + i), wasm_v128_load(b + i)));
  UpTail(x, b, out, i, n);
}

static inline void Copy(const BYTE *x, BYTE *out, DWORD n) {
  DWORD i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(out + i, wasm_v128_load(x + i));
  for (; i < n; ++i) out[i] = x[i];
}

// Sub, Average and Paeth depend on the pixel to the left: one pixel per
// step, all its bytes at once, against a left pixel (a) and an upper-left
// one (c) that start as zeros. Lanes never carry into each other, so the
// fourth byte of a 3-byte pixel (the next pixel's first) is rewritten by the
// next step.
template <DWORD kDistance>
static inline void Sub(const BYTE *x, BYTE *out, DWORD n) {
  v128_t a = wasm_i32x4_const(0, 0, 0, 0);
  DWORD i = 0;
  for (; i + 4 <= n; i += kDistance) {
    a = wasm_i8x16_add(a, LoadPixel(x + i));
    StorePixel(out + i, a);
  }
  SubTail(x, out, i, n, kDistance);
}

// One pixel of Average against its left neighbour `a`; gives the pixel.
static inline v128_t AveragePixel(const BYTE *x, const BYTE *b, BYTE *out, v128_t a) {
  const v128_t above = LoadPixel(b);
  // avgr rounds up; the filter rounds down, which differs by the low bit
  // of a ^ b.
  const v128_t average = wasm_i8x16_sub(wasm_u8x16_avgr(a, above),
                                        wasm_v128_and(wasm_v128_xor(a, above), wasm_i8x16_splat(1)));
  const v128_t pixel = wasm_i8x16_add(LoadPixel(x), average);
  StorePixel(out, pixel);
  return pixel;
}

// Four pixels a step while the fourth still has 4 bytes, which spares three
// of every four rounds of loop control, then one at a time.
template <DWORD kDistance>
static inline void Average(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  v128_t a = wasm_i32x4_const(0, 0, 0, 0);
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

template <DWORD kDistance>
static inline void Paeth(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  v128_t a = wasm_i32x4_const(0, 0, 0, 0);  // 16-bit lanes from here on
  v128_t c = a;
  DWORD i = 0;
  for (; i + 4 <= n; i += kDistance) {
    const v128_t above = wasm_u16x8_extend_low_u8x16(LoadPixel(b + i));
    const v128_t bMinusC = wasm_i16x8_sub(above, c);
    const v128_t aMinusC = wasm_i16x8_sub(a, c);
    const v128_t pa = wasm_i16x8_abs(bMinusC);
    const v128_t pb = wasm_i16x8_abs(aMinusC);
    const v128_t pc = wasm_i16x8_abs(wasm_i16x8_add(bMinusC, aMinusC));
    // a when pa <= pb and pa <= pc; else b when pb <= pc; else c.
    const v128_t notA = wasm_v128_or(wasm_i16x8_gt(pa, pb), wasm_i16x8_gt(pa, pc));
    const v128_t bOrC = wasm_v128_bitselect(c, above, wasm_i16x8_gt(pb, pc));
    const v128_t predictor = wasm_v128_bitselect(bOrC, a, notA);
    const v128_t pixel =
        wasm_i8x16_add(LoadPixel(x + i), wasm_u8x16_narrow_i16x8(predictor, predictor));
    StorePixel(out + i, pixel);
    a = wasm_u16x8_extend_low_u8x16(pixel);
    c = above;
  }
  PaethTail(x, b, out, i, n, kDistance);
}

template <DWORD kDistance>
static inline bool Unfilter(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  switch (type) {
    case kPngFilterNone: Copy(x, out, n); return true;
    case kPngFilterSub: Sub<kDistance>(x, out, n); return true;
    case kPngFilterUp: Up(x, b, out, n); return true;
    case kPngFilterAverage: Average<kDistance>(x, b, out, n); return true;
    case kPngFilterPaeth: Paeth<kDistance>(x, b, out, n); return true;
    default: return false;
  }
}

bool PngUnfilterRowSimd128Distance3(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  return Unfilter<3>(type, x, b, out, n);
}

bool PngUnfilterRowSimd128Distance4(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
  return Unfilter<4>(type, x, b, out, n);
}

#endif  // PNG_HAVE_SIMD128_PATHS
