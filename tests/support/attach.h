// Attaching PNG bytes made by a test to a decoder, as a resource would be.
#ifndef TESTS_SUPPORT_ATTACH_H
#define TESTS_SUPPORT_ATTACH_H

#include "png/png_decoder.h"
#include "tests/support/png_builder.h"

// Runs PngAttachResource on an RCDATA resource holding `png` (natively an
// in-memory module; on Windows the bytes are attached in place the way
// PngAttachResource attaches a resource). `png` must outlive the decoder.
DWORD AttachPngBytes(PngDecoder *decoder, const Bytes &png);

// Init, attach and decode in one step; returns PngDecode's result.
DWORD AttachAndDecode(PngDecoder *decoder, const Bytes &png);

#endif  // TESTS_SUPPORT_ATTACH_H
