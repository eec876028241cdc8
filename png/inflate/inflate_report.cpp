#include "png/inflate/inflate.h"

struct InflateFaultNameRow {
  DWORD fault;
  const char *name;
};

static const InflateFaultNameRow kInflateFaultNames[] = {
    {INFLATE_FAULT_NONE, "INFLATE_FAULT_NONE"},
    {INFLATE_FAULT_BAD_METHOD, "INFLATE_FAULT_BAD_METHOD"},
    {INFLATE_FAULT_BAD_WINDOW, "INFLATE_FAULT_BAD_WINDOW"},
    {INFLATE_FAULT_PRESET_DICTIONARY, "INFLATE_FAULT_PRESET_DICTIONARY"},
    {INFLATE_FAULT_RESERVED_BLOCK, "INFLATE_FAULT_RESERVED_BLOCK"},
    {INFLATE_FAULT_STORED_LENGTH, "INFLATE_FAULT_STORED_LENGTH"},
    {INFLATE_FAULT_OVER_SUBSCRIBED, "INFLATE_FAULT_OVER_SUBSCRIBED"},
    {INFLATE_FAULT_INVALID_CODE, "INFLATE_FAULT_INVALID_CODE"},
    {INFLATE_FAULT_INVALID_LENGTH, "INFLATE_FAULT_INVALID_LENGTH"},
    {INFLATE_FAULT_INVALID_DISTANCE, "INFLATE_FAULT_INVALID_DISTANCE"},
    {INFLATE_FAULT_DISTANCE_TOO_FAR, "INFLATE_FAULT_DISTANCE_TOO_FAR"},
    {INFLATE_FAULT_OUTPUT_OVERFLOW, "INFLATE_FAULT_OUTPUT_OVERFLOW"},
    {INFLATE_FAULT_NOT_RUN, "INFLATE_FAULT_NOT_RUN"},
};

const char *InflateFaultName(DWORD fault) {
  for (const InflateFaultNameRow &row : kInflateFaultNames)
    if (row.fault == fault) return row.name;
  return "unknown";
}

// Takes up to n bytes without looking at them; returns how many there were.
static DWORD SkipData(IdatByteReader *reader, DWORD n) {
  DWORD skipped = 0;
  while (skipped < n && (reader->left != 0 || IdatReaderStep(reader))) {
    const DWORD run = reader->left < n - skipped ? reader->left : n - skipped;
    reader->position += run;
    reader->left -= run;
    skipped += run;
  }
  return skipped;
}

// The offset in the image data of the next byte `at` would take, by a walk
// over the chunks from the first. The inflater's reader never stops on an
// empty chunk (a step passes over them), so the chunk that ends where `at`'s
// ends is its chunk.
static DWORD DataOffset(const PngDecoder *decoder, const IdatByteReader *at) {
  IdatByteReader walk;
  IdatReaderStart(&walk, decoder);
  if (at->position == 0) return SkipData(&walk, 0xFFFFFFFFu);  // the data has ended
  const BYTE *const chunkEnd = at->position + at->left;
  DWORD offset = 0;
  while (walk.left != 0 || IdatReaderStep(&walk)) {
    if (walk.position + walk.left == chunkEnd) return offset + DWORD(at->position - walk.position);
    offset += walk.left;
    walk.position += walk.left;
    walk.left = 0;
  }
  return offset;
}

void InflateReportFill(const PngDecoder *decoder, const InflateEnd *end, InflateReport *report) {
  report->fault = end->fault;
  report->finalBlockEnded = end->finalBlockEnded;
  report->dataEnded = end->dataEnded;
  report->written = end->written;
  report->rawSize = decoder->rawSize;
  report->symbolLoops = end->symbolLoops;
  // The bytes taken, zeros past the data included, less the whole bytes
  // the buffer still holds unused; its partial byte counts as used, as the
  // trailer starts on a byte boundary.
  IdatByteReader data;
  IdatReaderStart(&data, decoder);
  report->dataSize = SkipData(&data, 0xFFFFFFFFu);
  const DWORD streamEnd = DataOffset(decoder, &end->reader) + end->zeroBytes - end->unusedBits / 8;
  report->streamEnd = streamEnd < report->dataSize ? streamEnd : report->dataSize;
  IdatReaderStart(&data, decoder);
  SkipData(&data, report->streamEnd);
  DWORD trailer = 0;
  for (DWORD i = 0; i < 4; ++i) trailer = (trailer << 8) | IdatReaderNext(&data);
  report->trailer = trailer;
}

DWORD PngInflateReport(PngDecoder *decoder, InflateReport *report) {
  InflateEnd end;
  const DWORD result = InflateImageData(decoder, &end, true);
  InflateReportFill(decoder, &end, report);
  return result;
}

DWORD PngDecodeReport(PngDecoder *decoder, InflateReport *report) {
  MemZero(report, sizeof *report);
  report->fault = INFLATE_FAULT_NOT_RUN;
  return PngDecodeWith(decoder, PngInflateReport, report);
}
