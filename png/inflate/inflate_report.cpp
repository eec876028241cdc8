#include "png/inflate/inflate.h"

#include "png/inflate/idat_reader.h"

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

DWORD PngInflateReport(PngDecoder *decoder, InflateReport *report) {
  InflateEnd end;
  const DWORD result = InflateImageData(decoder, &end);
  report->fault = end.fault;
  report->finalBlockEnded = end.finalBlockEnded;
  report->dataEnded = end.dataEnded;
  report->written = end.written;
  report->rawSize = decoder->rawSize;
  // The run's size and the trailer from readers of their own: the data as
  // the inflater saw it, one chunk step at a time.
  IdatByteReader data;
  IdatReaderStart(&data, decoder);
  report->dataSize = IdatReaderSkip(&data, 0xFFFFFFFFu);
  report->streamEnd = end.streamEnd < report->dataSize ? end.streamEnd : report->dataSize;
  IdatReaderStart(&data, decoder);
  IdatReaderSkip(&data, report->streamEnd);
  DWORD trailer = 0;
  for (DWORD i = 0; i < 4; ++i) trailer = (trailer << 8) | IdatReaderNext(&data);
  report->trailer = trailer;
  return result;
}

DWORD PngDecodeReport(PngDecoder *decoder, InflateReport *report) {
  MemZero(report, sizeof *report);
  report->fault = INFLATE_FAULT_NOT_RUN;
  return PngDecodeWith(decoder, PngInflateReport, report);
}
