// Structure-aware mutation for the PNG fuzz targets. Half of the time the
// input is taken apart: the IDAT stream is inflated, the header fields, the
// filter bytes or the filtered data are changed, and the data is deflated
// again by zlib at a varied level, window and strategy, split over a varied
// number of IDAT chunks, with every CRC made right. Byte mutations would
// almost never get a valid stream past the inflater; these inputs reach
// every converter and every Adam7 pass with well-formed data. The other half,
// and every input that cannot be taken apart, gets libFuzzer's own byte
// mutations, which keep the container and the inflater under attack.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

#include "png/parse.h"
#include "png/png_decoder.h"
#include "png/raw_layout.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

typedef std::vector<uint8_t> Bytes;
typedef std::minstd_rand Random;

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Inputs are kept small: a larger image costs time and reaches no new code.
const size_t kMaxRawBytes = 16u << 10;

struct Chunk {
  uint8_t type[4];
  Bytes data;
};

bool TypeIs(const Chunk &chunk, const char *name) { return memcmp(chunk.type, name, 4) == 0; }

void AppendBigEndian(Bytes *out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

// A PNG taken apart: the chunks before the first run of IDAT chunks, the
// image data of that run inflated, the chunks after it, and whatever
// follows the last whole chunk (the fuzz targets read the last bytes).
struct Parts {
  std::vector<Chunk> before, after;
  Bytes raw;
  Bytes tail;
};

bool TakeApart(const uint8_t *data, size_t size, Parts *parts) {
  if (size < 8 || memcmp(data, kSignature, 8) != 0) return false;
  size_t at = 8;
  Bytes stream;
  bool inRun = false, runDone = false;
  while (size - at >= 12) {
    const uint32_t length = PngReadBig32(data + at);
    if (length > size - at - 12) break;
    Chunk chunk;
    memcpy(chunk.type, data + at + 4, 4);
    const uint8_t *body = data + at + 8;
    at += 12 + size_t(length);
    if (TypeIs(chunk, "IDAT") && !runDone) {
      inRun = true;
      stream.insert(stream.end(), body, body + length);
      continue;
    }
    if (inRun) runDone = true;
    chunk.data.assign(body, body + length);
    (runDone ? parts->after : parts->before).push_back(chunk);
  }
  parts->tail.assign(data + at, data + size);
  if (parts->before.empty() || !TypeIs(parts->before[0], "IHDR") ||
      parts->before[0].data.size() != 13 || stream.size() < 2)
    return false;

  // The zlib header is skipped, not checked: the stream is read raw.
  z_stream z = {};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = stream.data() + 2;
  z.avail_in = uInt(stream.size() - 2);
  Bytes out(kMaxRawBytes);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  inflate(&z, Z_FINISH);  // whatever comes out before an error is material too
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  parts->raw.swap(out);
  return true;
}

struct Header {
  uint32_t width, height;
  uint8_t bitDepth, colorType, interlace;
};

Header ReadHeader(const Parts &parts) {
  const uint8_t *h = parts.before[0].data.data();
  return Header{PngReadBig32(h), PngReadBig32(h + 4), h[8], h[9], h[12]};
}

void WriteHeader(Parts *parts, const Header &header) {
  uint8_t *h = parts->before[0].data.data();
  for (int i = 0; i < 4; ++i) {
    h[i] = uint8_t(header.width >> (24 - 8 * i));
    h[4 + i] = uint8_t(header.height >> (24 - 8 * i));
  }
  h[8] = header.bitDepth;
  h[9] = header.colorType;
  h[12] = header.interlace;
}

// The start of every row in the raw data (its filter byte) and, last, the
// raw size; empty when the header is not a valid one or asks for more than
// the mutator keeps.
std::vector<size_t> RowStarts(const Header &header) {
  std::vector<size_t> starts;
  const DWORD bpp = PngBitsPerPixel(header.colorType, header.bitDepth);
  if (bpp == 0 || header.width == 0 || header.height == 0) return starts;
  // 64 bits: a row of 2^32 - 1 bytes and its filter byte would wrap a
  // 32-bit size to 0, and the walk would never end.
  uint64_t at = 0;
  auto rows = [&](DWORD pixels, DWORD count) {
    DWORD length;
    if (pixels == 0 || !PngRowLength(pixels, bpp, &length)) return;
    for (DWORD r = 0; r < count && at <= kMaxRawBytes; ++r, at += 1 + uint64_t(length))
      starts.push_back(size_t(at));
  };
  if (header.interlace == 0) {
    rows(header.width, header.height);
  } else {
    for (DWORD pass = 1; pass <= kAdam7PassCount; ++pass)
      rows(PngPassWidth(header.width, pass), PngPassHeight(header.height, pass));
  }
  if (at > kMaxRawBytes) return {};
  starts.push_back(size_t(at));  // one past the last row: the raw size
  return starts;
}

struct Pair {
  uint8_t colorType, bitDepth;
};
const Pair kPairs[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8},  {2, 16}, {3, 1},
                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

uint32_t SmallDimension(Random &random) {
  // Mostly 1 to 33, where the Adam7 passes come and go; sometimes wider.
  return random() % 4 ? 1 + random() % 33 : 1 + random() % 128;
}

void MutateHeader(Parts *parts, Random &random) {
  Header header = ReadHeader(*parts);
  switch (random() % 4) {
    case 0: header.width = SmallDimension(random); break;
    case 1: header.height = SmallDimension(random); break;
    case 2: {
      const Pair &pair = kPairs[random() % (sizeof kPairs / sizeof kPairs[0])];
      header.colorType = pair.colorType;
      header.bitDepth = pair.bitDepth;
      break;
    }
    default: header.interlace ^= 1; break;
  }
  WriteHeader(parts, header);
  bool hasPalette = false;
  for (const Chunk &chunk : parts->before) hasPalette |= TypeIs(chunk, "PLTE");
  if (header.colorType == 3 && !hasPalette) {
    Chunk palette;
    memcpy(palette.type, "PLTE", 4);
    for (unsigned i = 0; i < 3u * 256; ++i) palette.data.push_back(uint8_t(random()));
    parts->before.push_back(palette);
  }
}

void MutateFilterBytes(Parts *parts, const std::vector<size_t> &starts, Random &random) {
  const bool all = random() % 2;
  for (size_t i = 0; i + 1 < starts.size() && starts[i] < parts->raw.size(); ++i)
    if (all || random() % 4 == 0)
      parts->raw[starts[i]] = uint8_t(random() % 8 == 0 ? random() : random() % 5);
}

// The raw data at exactly the size the header asks for, filter bytes kept
// valid in any new rows; now and then one byte short or over.
void FitRawSize(Parts *parts, const std::vector<size_t> &starts, Random &random) {
  if (starts.empty()) return;
  size_t size = starts.back();
  if (random() % 16 == 0) size = random() % 2 ? size + 1 : size - (size > 0);
  size_t old = parts->raw.size();
  parts->raw.resize(size);
  for (size_t i = old; i < size; ++i) parts->raw[i] = uint8_t(random());
  for (size_t start : starts)
    if (start >= old && start < size) parts->raw[start] = uint8_t(random() % 5);
}

bool Deflate(const Bytes &raw, Random &random, Bytes *out) {
  static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE,
                                    Z_FIXED};
  z_stream z = {};
  if (deflateInit2(&z, int(random() % 10), Z_DEFLATED, 9 + int(random() % 7),
                   1 + int(random() % 9), kStrategies[random() % 5]) != Z_OK)
    return false;
  out->resize(deflateBound(&z, uLong(raw.size())));
  z.next_in = const_cast<uint8_t *>(raw.data());
  z.avail_in = uInt(raw.size());
  z.next_out = out->data();
  z.avail_out = uInt(out->size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out->resize(out->size() - z.avail_out);
  deflateEnd(&z);
  return done;
}

void AppendChunk(Bytes *png, const char *type, const uint8_t *data, size_t size) {
  AppendBigEndian(png, uint32_t(size));
  const size_t typeAt = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data, data + size);
  AppendBigEndian(png, uint32_t(crc32(0, png->data() + typeAt, uInt(4 + size))));
}

Bytes PutTogether(const Parts &parts, const Bytes &stream, Random &random) {
  Bytes png(kSignature, kSignature + 8);
  for (const Chunk &chunk : parts.before)
    AppendChunk(&png, reinterpret_cast<const char *>(chunk.type), chunk.data.data(),
                chunk.data.size());
  // One to four IDAT chunks cut at random places, empty ones among them.
  std::vector<size_t> cuts = {0, stream.size()};
  for (unsigned n = random() % 4; n > 0; --n) cuts.push_back(random() % (stream.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  for (size_t i = 0; i + 1 < cuts.size(); ++i)
    AppendChunk(&png, "IDAT", stream.data() + cuts[i], cuts[i + 1] - cuts[i]);
  for (const Chunk &chunk : parts.after)
    AppendChunk(&png, reinterpret_cast<const char *>(chunk.type), chunk.data.data(),
                chunk.data.size());
  png.insert(png.end(), parts.tail.begin(), parts.tail.end());
  return png;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  Random random(seed);
  Parts parts;
  if (random() % 2 || !TakeApart(data, size, &parts)) return LLVMFuzzerMutate(data, size, maxSize);

  std::vector<size_t> starts = RowStarts(ReadHeader(parts));
  switch (random() % 3) {
    case 0:
      MutateHeader(&parts, random);
      starts = RowStarts(ReadHeader(parts));
      FitRawSize(&parts, starts, random);
      break;
    case 1:
      FitRawSize(&parts, starts, random);
      MutateFilterBytes(&parts, starts, random);
      break;
    default:
      FitRawSize(&parts, starts, random);
      if (!parts.raw.empty())
        LLVMFuzzerMutate(parts.raw.data(), parts.raw.size(), parts.raw.size());
      break;
  }
  if (parts.raw.size() > kMaxRawBytes) return LLVMFuzzerMutate(data, size, maxSize);

  Bytes stream;
  if (!Deflate(parts.raw, random, &stream)) return LLVMFuzzerMutate(data, size, maxSize);
  const Bytes png = PutTogether(parts, stream, random);
  if (png.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  memcpy(data, png.data(), png.size());
  return png.size();
}
