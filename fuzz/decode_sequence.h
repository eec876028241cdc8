// One whole run of the decoder over arbitrary bytes, as the fuzzer and the
// regression test drive it: the bytes become an RCDATA resource of a module
// made in memory, then attach, decode, a DIB section and a device bitmap in
// the image's default format, both modes once more in a format picked by
// the input, the bitmap export over the same resource, release. Natively
// only: it relies on the platform layer's in-memory modules and counters.
#ifndef FUZZ_DECODE_SEQUENCE_H
#define FUZZ_DECODE_SEQUENCE_H

#ifndef _WIN32

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// Requests above this fail in the heap, so a header that announces a huge
// image fails with PNG_ERR_NOMEM instead of exhausting memory. 1 MB is far
// above any real skin image (the largest has 120200 bytes of raw data); a
// tiny file that asks for the most pixels the limit admits is the slowest
// kind of input under the fuzzer's instrumentation, and a higher limit
// spends most of the fuzzing time on such files. The size checks in front
// of every allocation are reached whatever the limit; the regression test
// runs the committed inputs with the larger limits as well.
constexpr size_t kFuzzAllocationLimit = 1u << 20;
// Device bitmaps are kept at 32 bits per pixel by the platform layer, so a
// tiny-depth image can ask for far more than its heap buffer. Above this
// many pixels only the section in the default format is made: no device
// bitmaps, no second format, no export, no pixel comparisons.
constexpr uint64_t kFuzzMaxDevicePixels = 1u << 16;

struct DecodeSequenceLimits {
  size_t allocationLimit = kFuzzAllocationLimit;
  uint64_t maxDevicePixels = kFuzzMaxDevicePixels;
};

// The explicit output format that the input picks by its last byte b:
// b >> 6 of 0 or 1 takes one of the table rows for the image's colour type
// and bit depth (b modulo their number), 2 the image's pair with native flag
// 1 and the converter index of the byte before (any value, also none of the
// table's), 3 the last four bytes read as a code, whatever it says.
DWORD FuzzPickFormat(const uint8_t *data, size_t size, BYTE colorType, BYTE bitDepth);

struct DecodeSequenceResult {
  bool attached = false;
  bool decoded = false;
  DWORD width = 0, height = 0;
  DWORD attachError = 0, decodeError = 0;
  DWORD format = 0;           // the explicit format tried
  unsigned bitmapsMade = 0;   // of the five attempts
  // Empty when the run kept every rule; otherwise what went wrong (a leak,
  // an error code outside the documented set, bitmaps that disagree).
  std::string problem;
};

// Runs the sequence; everything it takes is given back before it returns.
DecodeSequenceResult RunDecodeSequence(const uint8_t *data, size_t size,
                                       const DecodeSequenceLimits &limits = {});

#endif  // !_WIN32
#endif  // FUZZ_DECODE_SEQUENCE_H
