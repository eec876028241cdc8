// libFuzzer target: every input that this decoder decodes is read by libpng
// too, and where both read it their pixels must agree; every input whose
// image data is inflated is inflated by every form of the symbol loop and
// by the reference inflater as well, which must agree in bytes and fault
// (fuzz/differential_check.h). The target aborts on any difference.
#include <cstdio>
#include <cstdlib>

#include "fuzz/differential_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DifferentialResult result = RunDifferential(data, size);
  if (!result.problem.empty()) {
    fprintf(stderr, "png_differential_fuzz: %s\n", result.problem.c_str());
    abort();
  }
  return 0;
}
