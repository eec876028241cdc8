// The two exports that copy a fixed-size record out of a resource.
#include "skin/exports.h"

static const DWORD kRectangleRecordSize = 16;
static const DWORD kCountRecordSize = 4;

// The record's bytes when the resource exists and holds at least `size`
// bytes; null otherwise, so a short record reads as a missing one instead
// of being copied past its end.
static const BYTE *FindRecord(DWORD id, LPCSTR type, DWORD size) {
  LPCSTR name = MAKEINTRESOURCEA(id & 0xFFFF);
  HRSRC resource = FindResourceA(ModuleInstance, name, type);
  if (!resource || SizeofResource(ModuleInstance, resource) < size) return 0;
  HGLOBAL loaded = LoadResource(ModuleInstance, resource);
  if (!loaded) return 0;
  return static_cast<const BYTE *>(LockResource(loaded));
}

static LONG ReadLittle32(const BYTE *p) {
  return (LONG)((DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24);
}

RECT *WINAPI GetRectangle(DWORD id, RECT *rect) {
  if (!rect) return 0;
  const BYTE *record = FindRecord(id, "DORV_DIM", kRectangleRecordSize);
  if (record) {
    rect->left = ReadLittle32(record);
    rect->top = ReadLittle32(record + 4);
    rect->right = ReadLittle32(record + 8);
    rect->bottom = ReadLittle32(record + 12);
  }
  return rect;
}

DWORD WINAPI GetMarksCount(DWORD id) {
  const BYTE *record = FindRecord(id, "DORV_MARKS_COUNT", kCountRecordSize);
  return record ? (DWORD)ReadLittle32(record) : 0;
}
