#include "fuzz/differential_check.h"

#if BREVANE_HAVE_LIBPNG && !defined(_WIN32)

#include <cstdio>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "fuzz/decode_sequence.h"
#include "fuzz/reference_png.h"
#include "platform/platform_testing.h"
#include "png/inflate/inflate.h"
#include "tests/support/png_oracle.h"

namespace {

const DWORD kResourceId = 1;

std::string Describe(const PngDecoder &d, const char *what, const char *detail) {
  char text[160];
  snprintf(text, sizeof text, "%ux%u colour type %u depth %u interlace %u: %s: ",
           unsigned(d.width), unsigned(d.height), unsigned(d.colorType), unsigned(d.bitDepth),
           unsigned(d.interlace), what);
  return text + std::string(detail);
}

// Out of memory or bitmaps is no difference; every other failure is.
bool OutOfResources(const PngDecoder &d) {
  return d.error == PNG_ERR_NOMEM || d.error == PNG_ERR_BITMAP;
}

}  // namespace

std::string CompareInflateWithZlib(const PngDecoder &d, DWORD decoded,
                                   const InflateReport &report) {
  const std::vector<uint8_t> data = IdatRunData(d);
  if (report.fault == INFLATE_FAULT_NOT_RUN) return "";
  if (report.dataSize != data.size()) return "the report's data size is not the IDAT run's";
  if ((decoded != 0) != (report.fault == INFLATE_FAULT_NONE) ||
      (decoded != 0) != (report.finalBlockEnded != 0))
    return "the report's fault disagrees with the result";
  if (report.fault > INFLATE_FAULT_NOT_RUN)
    return "the report names no fault";
  // zlib is the stricter reader (it tests FCHECK, the window, HLIT, the
  // Adler-32): a stream it takes whole, into at most rawSize bytes, is one
  // the decoder must take, to the same bytes, ending at the same place.
  std::vector<uint8_t> out(size_t(d.rawSize) + 1);
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return "";
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  const size_t produced = z.total_out, consumed = z.total_in;
  inflateEnd(&z);
  if (status != Z_STREAM_END || produced > d.rawSize) return "";
  if (!decoded) return "zlib inflates a stream that the decoder refuses";
  if (report.dataEnded || report.written != produced || report.streamEnd + 4 != consumed)
    return "the report disagrees with zlib on where the stream ended";
  const uint32_t adler = uint32_t(adler32(adler32(0, nullptr, 0), out.data(), uInt(produced)));
  if (report.trailer != adler) return "the report's trailer is not the Adler-32 zlib checked";
  if (memcmp(out.data(), d.raw, produced) != 0) return "the bytes differ from zlib's";
  return "";
}

DifferentialResult CompareWithLibpng(PngDecoder *d) {
  DifferentialResult result;
  if (uint64_t(d->width) * d->height > kFuzzMaxDevicePixels) return result;
  pngtest::OracleImage image;
  if (!pngtest::ReadWithLibpng(ReferencePng(*d), &image, nullptr, true)) return result;
  result.compared = true;
  if (image.width != d->width || image.height != d->height || image.bitDepth != d->bitDepth ||
      image.colorType != d->colorType || image.interlace != d->interlace) {
    result.problem = Describe(*d, "libpng read another header", "");
    return result;
  }
  const DWORD kDefault = 0xFFFFFFFFu;
  ::testing::AssertionResult section = pngtest::SectionMatches(d, image, kDefault);
  if (!section && !OutOfResources(*d)) {
    result.problem = Describe(*d, "section in the default format", section.message());
    return result;
  }
  ::testing::AssertionResult device = pngtest::DeviceBitmapMatches(d, image, kDefault);
  if (!device && !OutOfResources(*d)) {
    result.problem = Describe(*d, "device bitmap in the default format", device.message());
    return result;
  }
  for (uint32_t format : pngtest::FormatsOfPair(d->colorType, d->bitDepth)) {
    ::testing::AssertionResult rows = pngtest::ReconstructMatches(d, image, format);
    if (!rows) {
      result.problem = Describe(*d, "reconstruction", rows.message());
      return result;
    }
  }
  return result;
}

DifferentialResult RunDifferential(const uint8_t *data, size_t size) {
  DifferentialResult result;
  PlatformSetAllocationLimit(kFuzzAllocationLimit);
  HMODULE module = PlatformCreateModule();
  PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(kResourceId), 0, data, size);
  PngDecoder d;
  PngInit(&d);
  if (PngAttachResource(&d, module, MAKEINTRESOURCEA(kResourceId))) {
    InflateReport report;
    const DWORD decoded = PngDecodeReport(&d, &report);
    result.problem = CompareInflateWithZlib(d, decoded, report);
    if (result.problem.empty() && decoded) result = CompareWithLibpng(&d);
  }
  PngRelease(&d);
  PlatformFreeModule(module);
  PlatformSetAllocationLimit(0);
  return result;
}

#endif
