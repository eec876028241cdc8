// libFuzzer target: any input is a PNG resource. It is attached, decoded,
// turned into bitmaps in section mode, in device-bitmap mode and in a
// format the input picks, and released (fuzz/decode_sequence.h). Sanitizers
// catch memory faults; the sequence itself catches leaked heap blocks,
// device contexts and GDI objects, undocumented error codes and bitmaps
// that disagree, and the target aborts on any of them.
#include <cstdio>
#include <cstdlib>

#include "fuzz/decode_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeSequenceResult result = RunDecodeSequence(data, size);
  if (!result.problem.empty()) {
    fprintf(stderr, "png_decoder_fuzz: %s (%ux%u, attach 0x%X, decode 0x%X, format 0x%08X)\n",
            result.problem.c_str(), unsigned(result.width), unsigned(result.height),
            unsigned(result.attachError), unsigned(result.decodeError), unsigned(result.format));
    abort();
  }
  return 0;
}
