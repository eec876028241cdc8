#include "fuzz/differential_check.h"

#if BREVANE_HAVE_LIBPNG && !defined(_WIN32)

#include <cstdio>

#include "fuzz/decode_sequence.h"
#include "fuzz/reference_png.h"
#include "platform/platform_testing.h"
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
  if (PngAttachResource(&d, module, MAKEINTRESOURCEA(kResourceId)) && PngDecode(&d))
    result = CompareWithLibpng(&d);
  PngRelease(&d);
  PlatformFreeModule(module);
  PlatformSetAllocationLimit(0);
  return result;
}

#endif
