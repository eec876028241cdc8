// The DEFLATE decoder over the IDAT chunks: PngInflate (declared with the
// other decoder operations in png/png_decoder.h) reads the zlib stream of
// the image data through an IdatByteReader and writes the inflated bytes
// straight into the decoder's raw buffer, which is also the history that
// back-references copy from. It allocates nothing; its working storage
// below has a fixed size and lives on the stack for one call.
#ifndef PNG_INFLATE_INFLATE_H
#define PNG_INFLATE_INFLATE_H

#include "png/png_decoder.h"

// Capacities of the working storage.
const DWORD kInflateMaxLiteralCodes = 288;   // HLIT: 5 bits + 257
const DWORD kInflateMaxDistanceCodes = 32;   // HDIST: 5 bits + 1
const DWORD kInflateCodeLengthCodes = 19;
const DWORD kInflateMaxCodeLength = 15;      // literal/length and distance codes
const DWORD kInflateMaxCodeLengthCode = 7;   // code-length codes: 3-bit lengths
const DWORD kInflateFixedMaxCodeLength = 9;  // the fixed literal/length code

#endif  // PNG_INFLATE_INFLATE_H
