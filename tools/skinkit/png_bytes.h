// Running the decoder over PNG bytes that came from a file rather than
// from a module's resources.
#ifndef TOOLS_SKINKIT_PNG_BYTES_H
#define TOOLS_SKINKIT_PNG_BYTES_H

#include <cstddef>

#include "png/png_decoder.h"

// Attaches `size` bytes at `bytes` exactly as PngAttachResource attaches a
// found resource, parse included. The bytes must outlive the decoder.
DWORD PngAttachBytes(PngDecoder *decoder, const BYTE *bytes, size_t size);

#endif  // TOOLS_SKINKIT_PNG_BYTES_H
