#include "png/converters.h"

#include <stdint.h>

#include "png/converters_simd128.h"
#include "png/converters_sse2.h"

// Unaligned 32-bit units for the 8-bit colour converters, without a library
// call. The byte order is the machine's, little-endian on every target.
typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedWord32;

const PixelConverter kPixelConverters[kPixelConverterCount] = {
    ConvertCopy,           ConvertSwap16,         ConvertRgb16ToBgr16,
    ConvertRgba16ToBgr16,  ConvertRgba16ToBgra16, ConvertGreyAlpha16ToGrey16,
    ConvertFirstOfTwo,     ConvertRgb16ToBgr8,    ConvertRgba16ToBgr8,
    ConvertRgba16ToBgra8,  ConvertGreyAlpha16ToGrey8, ConvertWiden2To4,
    ConvertRgbToBgr,       ConvertRgbaToBgr,      ConvertRgbaToBgra,
};

// The vector form of converter `index` in `form`, or null.
static PixelConverter VectorConverter(DWORD form, DWORD index) {
#if PNG_HAVE_SSE2_PATHS
  if (form == kPngFormSse2) {
    if (index == 0) return ConvertCopySse2;
    if (index == 12) return ConvertRgbToBgrSse2;
    if (index == 14) return ConvertRgbaToBgraSse2;
  }
#endif
#if PNG_HAVE_SIMD128_PATHS
  if (form == kPngFormSimd128) {
    if (index == 0) return ConvertCopySimd128;
    if (index == 12) return ConvertRgbToBgrSimd128;
    if (index == 14) return ConvertRgbaToBgraSimd128;
  }
#endif
  (void)form;
  (void)index;
  return nullptr;
}

PixelConverter PngChooseConverter(DWORD index) {
  const PixelConverter vector = VectorConverter(PngCpuVectorForm(), index);
  return vector != nullptr ? vector : kPixelConverters[index];
}

DWORD PngConverterForm(DWORD index) {
  const DWORD form = PngCpuVectorForm();
  return VectorConverter(form, index) != nullptr ? form : kPngFormScalar;
}

DWORD ConvertCopy(const BYTE *source, DWORD length, BYTE *destination) {
#if PNG_HAVE_SSE2_PATHS
  if (PngCpuHasSse2()) return ConvertCopySse2(source, length, destination);
#endif
  // Sixteen bytes per step, then the remainder singly.
  DWORD blocks = length >> 4;
  const BYTE *in = source;
  BYTE *out = destination;
  while (blocks-- != 0) {
    out[0] = in[0];   out[1] = in[1];   out[2] = in[2];   out[3] = in[3];
    out[4] = in[4];   out[5] = in[5];   out[6] = in[6];   out[7] = in[7];
    out[8] = in[8];   out[9] = in[9];   out[10] = in[10]; out[11] = in[11];
    out[12] = in[12]; out[13] = in[13]; out[14] = in[14]; out[15] = in[15];
    in += 16;
    out += 16;
  }
  for (DWORD rest = length & 15; rest != 0; --rest) *out++ = *in++;
  return length;
}

// The 16-bit sample at the start of every `step`-byte unit, low byte first.
static inline DWORD Swap16OfEach(const BYTE *source, DWORD units, DWORD step,
                                 BYTE *destination) {
  for (DWORD i = 0; i < units; ++i, source += step, destination += 2) {
    destination[0] = source[1];
    destination[1] = source[0];
  }
  return units * 2;
}

DWORD ConvertSwap16(const BYTE *source, DWORD length, BYTE *destination) {
  return Swap16OfEach(source, length >> 1, 2, destination);
}

// 16-bit red, green, blue at the start of every `step`-byte unit become
// blue, green, red, each low byte first; the unit's alpha, if any, is left.
static inline DWORD Bgr16FromRgb16(const BYTE *source, DWORD units, DWORD step,
                                   BYTE *destination) {
  for (DWORD i = 0; i < units; ++i, source += step, destination += 6) {
    destination[0] = source[5];
    destination[1] = source[4];
    destination[2] = source[3];
    destination[3] = source[2];
    destination[4] = source[1];
    destination[5] = source[0];
  }
  return units * 6;
}

DWORD ConvertRgb16ToBgr16(const BYTE *source, DWORD length, BYTE *destination) {
  return Bgr16FromRgb16(source, length / 6, 6, destination);
}

DWORD ConvertRgba16ToBgr16(const BYTE *source, DWORD length, BYTE *destination) {
  return Bgr16FromRgb16(source, length >> 3, 8, destination);
}

DWORD ConvertRgba16ToBgra16(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD units = length >> 3;
  for (DWORD i = 0; i < units; ++i, source += 8, destination += 8) {
    destination[0] = source[5];
    destination[1] = source[4];
    destination[2] = source[3];
    destination[3] = source[2];
    destination[4] = source[1];
    destination[5] = source[0];
    destination[6] = source[7];
    destination[7] = source[6];
  }
  return units * 8;
}

DWORD ConvertGreyAlpha16ToGrey16(const BYTE *source, DWORD length, BYTE *destination) {
  return Swap16OfEach(source, length >> 2, 4, destination);
}

// The first byte of every `step`-byte unit: a 16-bit sample's high byte,
// or the grey of a grey-and-alpha pixel.
static inline DWORD FirstByteOfEach(const BYTE *source, DWORD units, DWORD step,
                                    BYTE *destination) {
  for (DWORD i = 0; i < units; ++i, source += step) destination[i] = source[0];
  return units;
}

DWORD ConvertFirstOfTwo(const BYTE *source, DWORD length, BYTE *destination) {
  return FirstByteOfEach(source, length >> 1, 2, destination);
}

// The high bytes of 16-bit red, green, blue at the start of every
// `step`-byte unit, as blue, green, red.
static inline DWORD Bgr8FromRgb16(const BYTE *source, DWORD units, DWORD step,
                                  BYTE *destination) {
  for (DWORD i = 0; i < units; ++i, source += step, destination += 3) {
    destination[0] = source[4];
    destination[1] = source[2];
    destination[2] = source[0];
  }
  return units * 3;
}

DWORD ConvertRgb16ToBgr8(const BYTE *source, DWORD length, BYTE *destination) {
  return Bgr8FromRgb16(source, length / 6, 6, destination);
}

DWORD ConvertRgba16ToBgr8(const BYTE *source, DWORD length, BYTE *destination) {
  return Bgr8FromRgb16(source, length >> 3, 8, destination);
}

DWORD ConvertRgba16ToBgra8(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD units = length >> 3;
  const BYTE *in = source;
  BYTE *out = destination;
  // One pixel alone when the count is odd, then two per step.
  if (units & 1) {
    out[0] = in[4];
    out[1] = in[2];
    out[2] = in[0];
    out[3] = in[6];
    in += 8;
    out += 4;
  }
  for (DWORD pairs = units >> 1; pairs != 0; --pairs, in += 16, out += 8) {
    out[0] = in[4];
    out[1] = in[2];
    out[2] = in[0];
    out[3] = in[6];
    out[4] = in[12];
    out[5] = in[10];
    out[6] = in[8];
    out[7] = in[14];
  }
  return units * 4;
}

DWORD ConvertGreyAlpha16ToGrey8(const BYTE *source, DWORD length, BYTE *destination) {
  return FirstByteOfEach(source, length >> 2, 4, destination);
}

DWORD ConvertWiden2To4(const BYTE *source, DWORD length, BYTE *destination) {
  // Samples s0 s1 s2 s3 (s0 in the top bits) become the nibbles s0 s1, s2 s3:
  // each 2-bit field moves to the low half of its own nibble.
  const BYTE *in = source;
  BYTE *out = destination;
  if (length & 1) {
    const BYTE value = *in++;
    out[0] = BYTE(((value >> 2) & 0x30) | ((value >> 4) & 0x03));
    out[1] = BYTE(((value << 2) & 0x30) | (value & 0x03));
    out += 2;
  }
  for (DWORD pairs = length >> 1; pairs != 0; --pairs, in += 2, out += 4) {
    const BYTE first = in[0];
    const BYTE second = in[1];
    out[0] = BYTE(((first >> 2) & 0x30) | ((first >> 4) & 0x03));
    out[1] = BYTE(((first << 2) & 0x30) | (first & 0x03));
    out[2] = BYTE(((second >> 2) & 0x30) | ((second >> 4) & 0x03));
    out[3] = BYTE(((second << 2) & 0x30) | (second & 0x03));
  }
  return length * 2;
}

DWORD ConvertRgbToBgr(const BYTE *source, DWORD length, BYTE *destination) {
#if PNG_HAVE_SSE2_PATHS
  if (PngCpuHasSse2()) return ConvertRgbToBgrSse2(source, length, destination);
#endif
  const DWORD units = length / 3;
  const BYTE *in = source;
  BYTE *out = destination;
  // Four pixels per step with fixed offsets, so the pointers move once per
  // step; byte moves beat word shuffles here, which need three masks and
  // shifts per byte.
  for (DWORD quads = units >> 2; quads != 0; --quads, in += 12, out += 12) {
    out[0] = in[2];  out[1] = in[1];   out[2] = in[0];
    out[3] = in[5];  out[4] = in[4];   out[5] = in[3];
    out[6] = in[8];  out[7] = in[7];   out[8] = in[6];
    out[9] = in[11]; out[10] = in[10]; out[11] = in[9];
  }
  // The last one to three pixels singly.
  for (DWORD rest = units & 3; rest != 0; --rest, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
  return units * 3;
}

DWORD ConvertRgbaToBgr(const BYTE *source, DWORD length, BYTE *destination) {
  const DWORD units = length >> 2;
  for (DWORD i = 0; i < units; ++i, source += 4, destination += 3) {
    destination[0] = source[2];
    destination[1] = source[1];
    destination[2] = source[0];
  }
  return units * 3;
}

DWORD ConvertRgbaToBgra(const BYTE *source, DWORD length, BYTE *destination) {
#if PNG_HAVE_SSE2_PATHS
  if (PngCpuHasSse2()) return ConvertRgbaToBgraSse2(source, length, destination);
#endif
  const DWORD units = length >> 2;
  // One pixel per 32-bit word: R G B A read little-endian, red and blue
  // exchanged, green and alpha kept in place.
  for (DWORD i = 0; i < units; ++i) {
    const uint32_t w = ((const UnalignedWord32 *)source)[i];
    ((UnalignedWord32 *)destination)[i] = (w & 0xFF00FF00u) | ((w >> 16) & 0xFF) | ((w & 0xFF) << 16);
  }
  return units * 4;
}
