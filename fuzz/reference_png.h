// The PNG that libpng is given in the differential fuzz target: the image as
// this decoder sees it, written out plainly, so that libpng's own container
// rules (which chunks it demands, refuses or applies) stay out of the
// comparison and only the image data is compared.
#ifndef FUZZ_REFERENCE_PNG_H
#define FUZZ_REFERENCE_PNG_H

#include <cstdint>
#include <vector>

#include "png/png_decoder.h"

// From a decoder that has attached an image: the signature; an IHDR of the
// decoder's header fields; for palette images with a palette a PLTE of
// exactly 2^depth entries, the decoder's palette (at most as many entries)
// and black for the rest, as the decoder's colour table holds them (without
// one the decoder makes no bitmap and libpng reads nothing); one IDAT with the
// bytes of the IDAT run as the decoder reads them (exact "IDAT" types, up to
// the first chunk that is not one or does not lie wholly in the source)
// with the FCHECK bits of the zlib header made right; IEND. Nothing else:
// no tRNS, no ancillary chunks, no chunk cut off at the end of the source.
std::vector<uint8_t> ReferencePng(const PngDecoder &decoder);

// The image data of the decoder's IDAT run, joined.
std::vector<uint8_t> IdatRunData(const PngDecoder &decoder);

#endif  // FUZZ_REFERENCE_PNG_H
