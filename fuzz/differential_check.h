// The comparison of the differential fuzz target: an image that this
// decoder decodes is read by libpng too, from the same header, palette and
// image data (fuzz/reference_png.h), with libpng set up to read a stream as
// this decoder does. Where libpng reads it as well, the pixels must agree:
// the section and the device bitmap in the default format and the
// reconstruction in every format of the image's colour type and bit depth,
// each against libpng's samples as the output formats define them
// (blue-green-red order, top-down rows, the high byte of a 16-bit sample,
// palette and grey images as indices into their colour tables, tRNS never
// applied).
//
// Where only one side decodes there is nothing to compare; the decoder's
// documented rules make that common: it decodes on over zero bits after the
// data ends, refuses a stream longer than the image, and accepts code
// lengths and HLIT values that zlib refuses. Native builds with libpng only.
#ifndef FUZZ_DIFFERENTIAL_CHECK_H
#define FUZZ_DIFFERENTIAL_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "png/png_decoder.h"

// The inflater over the IDAT run of `decoder` (source, firstIdat and
// rawSize as PngDecode sets them), each into a raw buffer of its own with
// guard bytes behind: as PngInflate and PngInflateReport run it, and with
// every form of the symbol loop this word size builds forced
// (PngInflateReportWithForm), against the reference inflater
// (png/inflate/inflate_reference.h). All must give the reference's result,
// error and report (symbolLoops aside) and its bytes: all of raw on
// success, those written on failure; none may write past rawSize, and a
// forced form must have run wherever the chooser picked a form for
// complete codes. Empty when they agree, else what differed. Every target.
std::string CompareFormsWithReference(const PngDecoder &decoder);

#if BREVANE_HAVE_LIBPNG && !defined(_WIN32)

struct DifferentialResult {
  bool compared = false;  // both decoded, and the pixels were compared
  std::string problem;    // empty when they agreed
};

struct InflateReport;

// The inflater's report against zlib over the same IDAT run, after
// PngDecodeReport gave `decoded` on the decoder: empty when they agree.
std::string CompareInflateWithZlib(const PngDecoder &decoder, DWORD decoded,
                                   const InflateReport &report);

// On a decoder in state DECODED: libpng's reading and the comparison.
// Images above kFuzzMaxDevicePixels are not compared.
DifferentialResult CompareWithLibpng(PngDecoder *decoder);

// The bytes as a resource: attach, decode, compare, release, with the heap
// limited as in the fuzz targets.
DifferentialResult RunDifferential(const uint8_t *data, size_t size);

#endif
#endif  // FUZZ_DIFFERENTIAL_CHECK_H
