/*
 * Turns a decoder error code into its constant's name by a linear search of a fixed table.
 */
#include "png/png_decoder.h"

struct PngErrorNameRow {
  DWORD code;
  const char *name;
};

static const PngErrorNameRow kPngErrorNames[] = {
    {PNG_OK, "PNG_OK"},
    {PNG_ERR_NOMEM, "PNG_ERR_NOMEM"},
    {PNG_ERR_BUSY, "PNG_ERR_BUSY"},
    {PNG_ERR_BADFILE, "PNG_ERR_BADFILE"},
    {PNG_ERR_UNSUPPORTED, "PNG_ERR_UNSUPPORTED"},
    {PNG_ERR_BADFORMAT, "PNG_ERR_BADFORMAT"},
    {PNG_ERR_STATE, "PNG_ERR_STATE"},
    {PNG_ERR_BITMAP, "PNG_ERR_BITMAP"},
    {PNG_ERR_NORESOURCE, "PNG_ERR_NORESOURCE"},
    {PNG_ERR_LOADRESOURCE, "PNG_ERR_LOADRESOURCE"},
};

const char *PngErrorName(DWORD error) {
  for (const PngErrorNameRow &row : kPngErrorNames)
    if (row.code == error) return row.name;
  // A code without a row still gets a printable string, so the result is never null.
  return "unknown";
}
