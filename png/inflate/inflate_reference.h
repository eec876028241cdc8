// A slow inflater to hold the fast one to: bits taken one at a time, a
// small function per rule of the format, a canonical code decoded by
// counting, and every byte written singly, up to the last byte of raw.
// It keeps the decoder's own rules (zero bits past the end of the data,
// HLIT up to 288 and HDIST up to 32 accepted, a repeat cut at the last
// length, incomplete codes taken) and stops with the same InflateFault at
// the same bit, so that a test compares the bytes and the whole report of
// PngInflateReport with it. Built into the tools and tests, not the DLL.
#ifndef PNG_INFLATE_INFLATE_REFERENCE_H
#define PNG_INFLATE_INFLATE_REFERENCE_H

#include "png/inflate/inflate.h"

// PngInflateReport's contract: the result, decoder->error, raw and the
// report (with symbolLoops 0) are what PngInflateReport gives.
DWORD PngInflateReference(PngDecoder *decoder, InflateReport *report);

#endif  // PNG_INFLATE_INFLATE_REFERENCE_H
