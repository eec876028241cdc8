// The DEFLATE decoder over the IDAT chunks: PngInflate (declared with the
// other decoder operations in png/png_decoder.h) reads the zlib stream of
// the image data through an IdatByteReader and writes the inflated bytes
// straight into the decoder's raw buffer, which is also the history that
// back-references copy from. It allocates nothing; its working storage
// below has a fixed size and lives on the stack for one call.
#ifndef PNG_INFLATE_INFLATE_H
#define PNG_INFLATE_INFLATE_H

#include "png/inflate/idat_reader.h"
#include "png/png_decoder.h"

// Capacities of the working storage.
const DWORD kInflateMaxLiteralCodes = 288;   // HLIT: 5 bits + 257
const DWORD kInflateMaxDistanceCodes = 32;   // HDIST: 5 bits + 1
const DWORD kInflateCodeLengthCodes = 19;
const DWORD kInflateMaxCodeLength = 15;      // literal/length and distance codes
const DWORD kInflateMaxCodeLengthCode = 7;   // code-length codes: 3-bit lengths
const DWORD kInflateFixedMaxCodeLength = 9;  // the fixed literal/length code

// What stopped the inflater. The decoder itself only ever says
// PNG_ERR_BADFILE; tools and tests learn the cause from InflateReport.
enum InflateFault : DWORD {
  INFLATE_FAULT_NONE = 0,                // the final block ended
  INFLATE_FAULT_BAD_METHOD = 1,          // CM is not 8 (also: no image data at all)
  INFLATE_FAULT_BAD_WINDOW = 2,          // CINFO above 7
  INFLATE_FAULT_PRESET_DICTIONARY = 3,   // FDICT set
  INFLATE_FAULT_RESERVED_BLOCK = 4,      // block type 3
  INFLATE_FAULT_STORED_LENGTH = 5,       // NLEN not the ones' complement of LEN
  INFLATE_FAULT_OVER_SUBSCRIBED = 6,     // code lengths use more codes than exist
  INFLATE_FAULT_INVALID_CODE = 7,        // bits that match no code of the table
  INFLATE_FAULT_INVALID_LENGTH = 8,      // literal/length symbol 286 or 287
  INFLATE_FAULT_INVALID_DISTANCE = 9,    // distance code 30 or 31
  INFLATE_FAULT_DISTANCE_TOO_FAR = 10,   // a match reaching before the first byte
  INFLATE_FAULT_OUTPUT_OVERFLOW = 11,    // more bytes than rawSize
  INFLATE_FAULT_NOT_RUN = 12,            // PngDecodeReport stopped before inflating
};

// The name of a fault, for messages ("INFLATE_FAULT_INVALID_CODE");
// "unknown" for a value that is none of them.
const char *InflateFaultName(DWORD fault);

// How one inflation went, beyond PngInflate's 1 or 0. Offsets count bytes
// of the image data: the data of the IDAT run joined, from its first byte.
struct InflateReport {
  DWORD fault;            // InflateFault
  DWORD finalBlockEnded;  // 1 when the block with BFINAL set ended
  // 1 when the inflater used zero bits from past the end of the image data
  // before it stopped: the data was cut short.
  DWORD dataEnded;
  DWORD written;          // bytes written to raw
  DWORD rawSize;
  // Where the deflate stream ended (the first byte after the final block),
  // and the data there: the Adler-32 trailer when dataSize - streamEnd is 4
  // or more, big-endian; bytes past the data read as 0. Meaningful only
  // when finalBlockEnded and not dataEnded.
  DWORD streamEnd;
  DWORD dataSize;         // bytes of image data in the IDAT run
  DWORD trailer;
  // A bit per form of the symbol loop (InflateSymbolLoop, symbol_loop.h)
  // that decoded a block.
  DWORD symbolLoops;
};

// PngInflate, with the same result, error and raw bytes, and a report of
// how the stream ended. Built into the tools and tests, not the DLL.
DWORD PngInflateReport(PngDecoder *decoder, InflateReport *report);

// PngInflateReport with the symbol loop's form forced, for the tests: every
// dynamic block that the chooser sends to a form for complete codes is
// decoded by `form` instead (an InflateSymbolLoop for which
// SymbolLoopForcible holds; any other value leaves the choice as it is).
// Result, error, raw and report must be PngInflateReport's, symbolLoops
// aside.
DWORD PngInflateReportWithForm(PngDecoder *decoder, InflateReport *report, DWORD form);

// PngDecode with PngInflateReport in place of PngInflate. When it stops
// before the inflater runs (the state, no IDAT chunk, a header too large,
// the heap), the report is cleared with fault INFLATE_FAULT_NOT_RUN and the
// decoder's error says why.
DWORD PngDecodeReport(PngDecoder *decoder, InflateReport *report);

// The parts of both beneath them. What the inflater knows when it stops,
// noted once after its last block: InflateImageData is the body of
// PngInflate; PngInflateReport asks it to name the cause of a failure in
// a block's symbols (which takes a second reading of the stream) and adds
// the walks over the data.
struct InflateEnd {
  DWORD fault;
  DWORD finalBlockEnded;
  DWORD dataEnded;
  DWORD written;
  // The byte reader where it stopped, the zero bytes it gave past the data
  // and the bits the buffer held unused: where the stream ended follows.
  IdatByteReader reader;
  DWORD zeroBytes;
  DWORD unusedBits;
  DWORD symbolLoops;
};
DWORD InflateImageData(PngDecoder *decoder, InflateEnd *end, bool nameCause);

// The report from what an inflater noted at its end, the walks over the
// data included (tools and tests).
void InflateReportFill(const PngDecoder *decoder, const InflateEnd *end, InflateReport *report);

// PngDecode's steps around `inflate`, which is PngInflate's or
// PngInflateReport's (with `report`).
typedef DWORD (*PngInflateStep)(PngDecoder *decoder, InflateReport *report);
DWORD PngDecodeWith(PngDecoder *decoder, PngInflateStep inflate, InflateReport *report);

#endif  // PNG_INFLATE_INFLATE_H
