#include "png/reconstruct.h"

#include "png/converters.h"
#include "png/cpu_features.h"
#include "png/filter_predictors.h"
#include "png/filters_simd128.h"
#include "png/filters_sse2.h"
#include "png/formats.h"
#include "png/pass_scatter.h"
#include "png/raw_layout.h"

DWORD PngFilterDistance(DWORD bitsPerPixel) {
  const DWORD distance = bitsPerPixel >> 3;
  return distance == 0 ? 1 : distance;
}

// Per-filter loops with the distance as a constant, so each unrolls and the
// first `kDistance` bytes (no left neighbour) need no test inside the loop.
template <DWORD kDistance>
struct RowFilters {
  static void Sub(const BYTE *x, BYTE *out, DWORD n) {
    const DWORD head = n < kDistance ? n : kDistance;
    for (DWORD i = 0; i < head; ++i) out[i] = x[i];
    for (DWORD i = kDistance; i < n; ++i) out[i] = BYTE(x[i] + out[i - kDistance]);
  }
  static void Up(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
    for (DWORD i = 0; i < n; ++i) out[i] = BYTE(x[i] + b[i]);
  }
  static void Average(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
    const DWORD head = n < kDistance ? n : kDistance;
    for (DWORD i = 0; i < head; ++i) out[i] = BYTE(x[i] + (b[i] >> 1));
    // The sum is taken in a full int, so 200 + 100 averages to 150.
    for (DWORD i = kDistance; i < n; ++i)
      out[i] = BYTE(x[i] + ((DWORD(out[i - kDistance]) + b[i]) >> 1));
  }
  static void Paeth(const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
    // With a = c = 0 the predictor is b.
    const DWORD head = n < kDistance ? n : kDistance;
    for (DWORD i = 0; i < head; ++i) out[i] = BYTE(x[i] + b[i]);
    for (DWORD i = kDistance; i < n; ++i)
      out[i] = BYTE(x[i] + PaethPredictor(out[i - kDistance], b[i], b[i - kDistance]));
  }
  static bool Unfilter(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n) {
    switch (type) {
      case kPngFilterNone:
        for (DWORD i = 0; i < n; ++i) out[i] = x[i];
        return true;
      case kPngFilterSub: Sub(x, out, n); return true;
      case kPngFilterUp: Up(x, b, out, n); return true;
      case kPngFilterAverage: Average(x, b, out, n); return true;
      case kPngFilterPaeth: Paeth(x, b, out, n); return true;
      default: return false;
    }
  }
};

typedef bool (*RowUnfilter)(DWORD type, const BYTE *x, const BYTE *b, BYTE *out, DWORD n);

// Indexed by filter distance (1 to 8); only 1, 2, 3, 4, 6 and 8 occur.
static const RowUnfilter kUnfilterByDistance[9] = {
    RowFilters<1>::Unfilter, RowFilters<1>::Unfilter, RowFilters<2>::Unfilter,
    RowFilters<3>::Unfilter, RowFilters<4>::Unfilter, RowFilters<5>::Unfilter,
    RowFilters<6>::Unfilter, RowFilters<7>::Unfilter, RowFilters<8>::Unfilter,
};

// The vector loop of `form` for a filter distance, or null: there are
// SSE2 and SIMD128 loops for 3- and 4-byte pixels.
static RowUnfilter VectorUnfilter(DWORD form, DWORD distance) {
#if PNG_HAVE_SSE2_PATHS
  if (form == kPngFormSse2) {
    if (distance == 3) return PngUnfilterRowSse2Distance3;
    if (distance == 4) return PngUnfilterRowSse2Distance4;
  }
#endif
#if PNG_HAVE_SIMD128_PATHS
  if (form == kPngFormSimd128) {
    if (distance == 3) return PngUnfilterRowSimd128Distance3;
    if (distance == 4) return PngUnfilterRowSimd128Distance4;
  }
#endif
  (void)form;
  (void)distance;
  return nullptr;
}

// The row routine for a filter distance (1 to 8): the vector loop where
// there is one for the processor or the build, else the scalar one. Chosen
// once per image.
static RowUnfilter ChooseUnfilter(DWORD distance) {
  const RowUnfilter vector = VectorUnfilter(PngCpuVectorForm(), distance);
  return vector != nullptr ? vector : kUnfilterByDistance[distance];
}

DWORD PngUnfilterForm(DWORD distance) {
  const DWORD form = PngCpuVectorForm();
  return VectorUnfilter(form, distance) != nullptr ? form : kPngFormScalar;
}

bool PngUnfilterRow(DWORD type, DWORD distance, const BYTE *filtered, const BYTE *previous,
                    BYTE *out, DWORD length) {
  if (distance == 0 || distance > 8) return false;
  return ChooseUnfilter(distance)(type, filtered, previous, out, length);
}

// Rows of one image or pass: which reconstructed row is the previous one,
// and the two halves of the row buffer to reconstruct into.
struct RowWalker {
  BYTE *halves[2];
  const BYTE *previous;
  RowUnfilter unfilter;
};

// Starts a pass (or the image) against a row of zeros: the first half is
// cleared and serves as the previous row, so the filters need no separate
// first-row case.
static void StartRows(RowWalker *walker, DWORD length) {
  MemZero(walker->halves[0], length);
  walker->previous = walker->halves[0];
}

// Reconstructs the row whose filter byte is at `*cursor` and advances the
// cursor; null for a filter type above 4. A type-0 row is returned where it
// lies in the raw data.
static const BYTE *NextRow(RowWalker *walker, const BYTE **cursor, DWORD length) {
  const BYTE *filterByte = *cursor;
  const BYTE *filtered = filterByte + 1;
  *cursor = filtered + length;
  const BYTE *row;
  if (*filterByte == kPngFilterNone) {
    row = filtered;
  } else {
    BYTE *target = walker->previous == walker->halves[0] ? walker->halves[1] : walker->halves[0];
    if (!walker->unfilter(*filterByte, filtered, walker->previous, target, length)) return nullptr;
    row = target;
  }
  walker->previous = row;
  return row;
}

static DWORD RoundUp4(DWORD value) { return (value + 3) & ~3u; }

static bool FitsAdd(DWORD a, DWORD b) { return a <= 0xFFFFFFFFu - b; }

static DWORD ReconstructRows(PngDecoder *decoder, BYTE *destination, DWORD format,
                             RowWalker *walker, DWORD rowLength, DWORD bitsPerPixel) {
  const DWORD width = decoder->width;
  const DWORD height = decoder->height;
  const BYTE *cursor = decoder->raw;

  if (decoder->interlace == 0) {
    const DWORD converterIndex = PngFormatConverterIndex(format);
    if (converterIndex >= kPixelConverterCount) return 0;
    const PixelConverter convert = PngChooseConverter(converterIndex);
    StartRows(walker, rowLength);
    BYTE *destinationRow = destination;
    for (DWORD y = 0; y < height; ++y) {
      const BYTE *row = NextRow(walker, &cursor, rowLength);
      if (row == nullptr) return 0;
      destinationRow += RoundUp4(convert(row, rowLength, destinationRow));
    }
    return 1;
  }

  const int formatRow = PngFindOutputFormat(format);
  if (formatRow < 0) return 0;
  // The pass row buffer is sized from the format's output; a code for
  // another colour type or bit depth could overrun it.
  if (PngFormatColorType(format) != decoder->colorType ||
      PngFormatBitDepth(format) != decoder->bitDepth)
    return 0;
  const DWORD outputBitsPerPixel = kPngOutputBitsPerPixel[formatRow];
  const PassScatter scatter = PngChoosePassScatter(outputBitsPerPixel);
  const PixelConverter convert = PngChooseConverter(PngFormatConverterIndex(format));

  DWORD stride;
  if (!PngRowLength(width, outputBitsPerPixel, &stride) || stride > 0xFFFFFFFCu) return 0;
  stride = RoundUp4(stride);
  const unsigned long long imageBytes = (unsigned long long)stride * height;
  if (imageBytes > 0xFFFFFFFFull || !FitsAdd(stride, 16)) return 0;

  BYTE *passRow = static_cast<BYTE *>(MemAlloc(stride + 16));
  if (passRow == nullptr) {
    decoder->error = PNG_ERR_NOMEM;
    return 0;
  }

  const DWORD mask = PngPassMask(width, height);
  if (outputBitsPerPixel < 8) MemZero(destination, DWORD(imageBytes));

  DWORD result = 1;
  for (DWORD pass = 1; pass <= kAdam7PassCount && result != 0; ++pass) {
    if ((mask & (1u << (pass - 1))) == 0) continue;
    const Adam7Pass &geometry = kAdam7Passes[pass - 1];
    const DWORD passWidth = PngPassWidth(width, pass);
    const DWORD passHeight = PngPassHeight(height, pass);
    DWORD passLength;
    PngRowLength(passWidth, bitsPerPixel, &passLength);  // fits: at most rowLength
    BYTE *destinationRow = destination + DWORD(geometry.yStart) * stride;
    const DWORD rowStep = stride << geometry.yShift;
    StartRows(walker, passLength);
    for (DWORD r = 0; r < passHeight; ++r) {
      const BYTE *row = NextRow(walker, &cursor, passLength);
      if (row == nullptr) {
        result = 0;
        break;
      }
      const DWORD written = convert(row, passLength, passRow);
      scatter(passRow, written, destinationRow, pass, outputBitsPerPixel, stride);
      // The last row of a pass would step past the image; stop before it.
      if (r + 1 < passHeight) destinationRow += rowStep;
    }
  }
  MemFree(passRow);
  return result;
}

DWORD PngReconstruct(PngDecoder *decoder, BYTE *destination, DWORD format) {
  const DWORD bitsPerPixel = PngBitsPerPixel(decoder->colorType, decoder->bitDepth);
  if (bitsPerPixel == 0) return 0;
  // Every row is read from raw; a buffer shorter than the header's layout
  // would be read past its end.
  const DWORD rawSize = PngRawSize(decoder);
  if (decoder->raw == nullptr || rawSize == 0 || decoder->rawSize < rawSize) return 0;
  DWORD rowLength;
  if (!PngRowLength(decoder->width, bitsPerPixel, &rowLength)) return 0;
  // Each half holds a full-width row with at least 8 bytes to spare.
  if (rowLength > (0xFFFFFFFFu - 16 - 7) / 2) return 0;
  const DWORD bufferSize = (2 * rowLength + 16 + 7) & ~7u;

  BYTE *buffer = static_cast<BYTE *>(MemAlloc(bufferSize));
  if (buffer == nullptr) {
    decoder->error = PNG_ERR_NOMEM;
    return 0;
  }
  RowWalker walker;
  walker.halves[0] = buffer;
  walker.halves[1] = buffer + bufferSize / 2;
  walker.previous = nullptr;
  walker.unfilter = ChooseUnfilter(PngFilterDistance(bitsPerPixel));

  const DWORD result =
      ReconstructRows(decoder, destination, format, &walker, rowLength, bitsPerPixel);
  MemFree(buffer);
  return result;
}
