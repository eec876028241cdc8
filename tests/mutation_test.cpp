// Every single-byte change and every truncation of the four skin images
// either decodes or fails cleanly, and the same way twice: same result,
// same error, same pixels. Bytes the decoder must ignore (chunk CRCs and
// the data of ancillary chunks) change nothing at all, and a cut that keeps
// every IDAT chunk whole gives the original image. Natively nothing may
// stay outstanding after any of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "png/formats.h"
#include "png/png_decoder.h"
#include "tests/support/png_builder.h"
#include "tests/support/skin_library.h"

#ifdef _WIN32
#include "tools/skinkit/png_bytes.h"
#else
#include "platform/platform_testing.h"
#endif

namespace {

struct Outcome {
  DWORD attached = 0, decoded = 0, error = 0;
  bool bitmap = false;
  LONG width = 0, height = 0;
  WORD bitCount = 0;
  // FNV-1a of the meaningful bytes of every row, top row first: a changed
  // header can make an image of hundreds of megabytes, too much to keep
  // twice in a 32-bit process.
  uint64_t pixelHash = 0;
  bool operator==(const Outcome &o) const {
    return attached == o.attached && decoded == o.decoded && error == o.error && bitmap == o.bitmap &&
           width == o.width && height == o.height && bitCount == o.bitCount && pixelHash == o.pixelHash;
  }
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  return out << "{attached " << o.attached << ", decoded " << o.decoded << ", "
             << PngErrorName(o.error) << ", bitmap " << o.bitmap << " " << o.width << "x" << o.height
             << "x" << o.bitCount << ", pixels " << std::hex << o.pixelHash << std::dec << "}";
}

// The whole decode in the export's order, the image's default format in
// section mode; natively the bytes are an RCDATA resource of a module of
// their own, on Windows they are attached in place as a resource would be.
Outcome Decode(const Bytes &png) {
  Outcome o;
#ifndef _WIN32
  // A changed IHDR byte can announce an image of hundreds of megabytes,
  // which would decode (from a stream that ends early) for many seconds;
  // with the heap capped it fails at once with PNG_ERR_NOMEM, both times.
  PlatformSetAllocationLimit(16u << 20);
  const unsigned blocks = PlatformOutstandingBlocks(), dcs = PlatformOutstandingDCs(),
                 objects = PlatformOutstandingObjects();
  HMODULE module = PlatformCreateModule();
  PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(1), 0, png.data(), png.size());
#endif
  PngDecoder d;
  PngInit(&d);
#ifndef _WIN32
  o.attached = PngAttachResource(&d, module, MAKEINTRESOURCEA(1));
#else
  o.attached = PngAttachBytes(&d, png.data(), png.size());
#endif
  o.decoded = PngDecode(&d);
  HBITMAP bitmap = PngCreateBitmap(&d, nullptr, kPngFormatNone, 0);
  o.error = d.error;
  if (bitmap) {
    o.bitmap = true;
    DIBSECTION ds;
    if (GetObject(bitmap, sizeof ds, &ds) == int(sizeof ds)) {
      o.width = ds.dsBm.bmWidth;
      o.height = ds.dsBm.bmHeight;
      o.bitCount = ds.dsBm.bmBitsPixel;
      const size_t rowBytes = (size_t(o.width) * o.bitCount + 7) / 8;
      const BYTE *bits = static_cast<const BYTE *>(ds.dsBm.bmBits);
      uint64_t hash = 0xcbf29ce484222325ull;
      for (LONG y = 0; y < o.height; ++y) {
        const BYTE *row = bits + size_t(y) * ds.dsBm.bmWidthBytes;
        for (size_t i = 0; i < rowBytes; ++i) hash = (hash ^ row[i]) * 0x100000001b3ull;
      }
      o.pixelHash = hash;
    }
    DeleteObject(bitmap);
  }
  PngRelease(&d);
#ifndef _WIN32
  PlatformFreeModule(module);
  PlatformSetAllocationLimit(0);
  EXPECT_EQ(PlatformOutstandingBlocks(), blocks);
  EXPECT_EQ(PlatformOutstandingDCs(), dcs);
  EXPECT_EQ(PlatformOutstandingObjects(), objects);
#endif
  return o;
}

Bytes ResourceBytes(DWORD id) {
  HMODULE module = TheSkinLibrary().module;
  HRSRC found = module ? FindResource(module, MAKEINTRESOURCE(id), RT_RCDATA) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : nullptr;
  if (!data) return Bytes();
  return Bytes(data, data + SizeofResource(module, found));
}

// What a byte is to the decoder.
enum class Role { Structure, Crc, AncillaryData, CriticalData, IdatData };

struct ChunkMap {
  std::vector<Role> roles;
  size_t idatEnd = 0;  // just behind the CRC of the last IDAT chunk
};

ChunkMap MapChunks(const Bytes &png) {
  ChunkMap map;
  map.roles.assign(png.size(), Role::Structure);
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const size_t length = size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (length > png.size() - at - 12) break;
    const bool ancillary = (png[at + 4] & 0x20) != 0;
    const bool idat = memcmp(&png[at + 4], "IDAT", 4) == 0;
    for (size_t i = 0; i < length; ++i)
      map.roles[at + 8 + i] = ancillary ? Role::AncillaryData : idat ? Role::IdatData : Role::CriticalData;
    for (size_t i = 0; i < 4; ++i) map.roles[at + 8 + length + i] = Role::Crc;
    if (idat) map.idatEnd = at + 12 + length;
    at += 12 + length;
  }
  return map;
}

// Positions to try. Small images: all of them. The note image (68 KB, 66 KB
// of it one IDAT chunk, 2 KB an ICC profile) takes about 8 ms a decode
// under the sanitizers, so changing every position would take minutes:
// there every byte of the signature, chunk headers, CRCs and short chunk
// data is changed, but in chunk data longer than 1 KB only the first 64
// bytes (the zlib header and the start of the dynamic Huffman header), the
// last 8 and every 499th byte. The glyph image carries the same ICC profile
// and has all of its positions changed.
const size_t kLargeImage = 16 * 1024;
const size_t kStride = 499;
const size_t kHead = 64;

std::vector<size_t> PositionsToTry(const Bytes &png, const ChunkMap &map) {
  std::vector<size_t> positions;
  for (size_t runStart = 0, runEnd; runStart < png.size(); runStart = runEnd) {
    const Role role = map.roles[runStart];
    for (runEnd = runStart; runEnd < png.size() && map.roles[runEnd] == role;) ++runEnd;
    const bool longData = role != Role::Structure && role != Role::Crc && runEnd - runStart > 1024;
    for (size_t i = runStart; i < runEnd; ++i)
      if (png.size() <= kLargeImage || !longData || i - runStart < kHead || runEnd - i <= 8 ||
          (i - runStart) % kStride == 0)
        positions.push_back(i);
  }
  return positions;
}

class SkinImageMutation : public ::testing::TestWithParam<DWORD> {
 protected:
  void SetUp() override {
    png = ResourceBytes(GetParam());
    ASSERT_GT(png.size(), 16u) << "resource " << GetParam();
    original = Decode(png);
    ASSERT_TRUE(original.bitmap) << original;
    map = MapChunks(png);
    ASSERT_GT(map.idatEnd, 0u);
  }
  Bytes png;
  Outcome original;
  ChunkMap map;
};

TEST_P(SkinImageMutation, EverySingleByteChangeDecodesOrFailsTheSameWayTwice) {
  unsigned tried = 0, decoded = 0;
  for (size_t at : PositionsToTry(png, map)) {
    const BYTE x = png[at];
    const BYTE values[] = {BYTE(x ^ 0x01), BYTE(x ^ 0x80), 0x00, 0xFF};
    for (size_t v = 0; v < 4; ++v) {
      if (values[v] == x || (v >= 2 && (values[v] == values[0] || values[v] == values[1]))) continue;
      Bytes changed = png;
      changed[at] = values[v];
      const Outcome first = Decode(changed);
      ++tried;
      decoded += first.bitmap;
      const Role role = map.roles[at];
      if (role == Role::Crc || role == Role::AncillaryData) {
        // Never read: the change must not matter.
        EXPECT_EQ(first, original) << "at " << at << " value " << int(values[v]);
        continue;
      }
      const Outcome second = Decode(changed);
      EXPECT_EQ(first, second) << "at " << at << " value " << int(values[v]);
    }
  }
  printf("[ mutated  ] resource %u: %u single-byte changes, %u decoded\n", unsigned(GetParam()), tried,
         decoded);
}

TEST_P(SkinImageMutation, EveryTruncationDecodesOrFailsTheSameWayTwice) {
  // All lengths; in the large image those that end inside the IDAT data
  // only in its first 160 bytes, every 41st after them, and the last 64
  // (most cuts there leave the IDAT chunk incomplete, so the decoder sees
  // no image data and stops early).
  size_t idatStart = 0;
  while (map.roles[idatStart] != Role::IdatData) ++idatStart;
  unsigned tried = 0;
  for (size_t length = 0; length < png.size(); ++length) {
    if (png.size() > kLargeImage && length > idatStart + 160 && length + 64 < map.idatEnd &&
        (length - idatStart) % 41 != 0)
      continue;
    const Bytes cut(png.begin(), png.begin() + length);
    const Outcome first = Decode(cut);
    ++tried;
    if (length < 16) {
      EXPECT_FALSE(first.attached) << length;
    }
    if (length >= map.idatEnd) {
      // Only IEND, or part of it, is missing: nothing the decoder needs.
      EXPECT_EQ(first, original) << length;
      continue;
    }
    EXPECT_EQ(first, Decode(cut)) << length;
  }
  printf("[ cut      ] resource %u: %u truncations\n", unsigned(GetParam()), tried);
}

INSTANTIATE_TEST_SUITE_P(SkinImages, SkinImageMutation, ::testing::Values(25000u, 25001u, 25002u, 25017u),
                         [](const ::testing::TestParamInfo<DWORD> &info) {
                           return "Resource" + std::to_string(info.param);
                         });

}  // namespace
