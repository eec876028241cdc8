/*
 * Puts each decoder behind one signature so the drivers can run them alike on the same image.
 * FindContender turns a name into a small adapter, which passes on only the buffers its decoder
 * uses. Ours reads the PNG as a resource from a module that BenchModule fills on demand, while the
 * peers read image.png or image.zlib straight from memory. The peers write into buffers the caller
 * must size first: the bitmap with MakeDibBuffer, the raw one to image.rawSize. The module, its
 * list of ids and the libdeflate decompressor last from call to call.
 */
#include "bench/contenders.h"

#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "platform/platform_testing.h"
#include "png/png_decoder.h"
#include "skin/exports.h"

namespace {

// One module holding the bench images as RCDATA, each added on first use.
HMODULE BenchModule(const BenchImage &image) {
  // Both statics live until the program ends, so later calls for an image only search the short id
  // list and the resource is not added again inside a timed loop.
  static HMODULE module = PlatformCreateModule();
  static std::vector<uint32_t> added;
  bool present = false;
  for (uint32_t id : added) present = present || id == image.resourceId;
  if (!present) {
    PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(image.resourceId), 0,
                        image.png.data(), image.png.size());
    added.push_back(image.resourceId);
  }
  return module;
}

// The peers give RGB(A); the bitmap wants BGR(A). Counted in their time.
void SwapRow(const uint8_t *in, uint8_t *out, uint32_t width, uint32_t channels) {
  // The channel count is tested once per row, outside the pixel loops.
  if (channels == 3) {
    for (uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
      // Red is saved before out[0] is written because `in` and `out` may be the same row, as
      // DecodeSpng passes them. In place, 10 20 30 becomes 30 20 10; without the copy the last
      // byte would be 30 again.
      const uint8_t r = in[0];
      out[0] = in[2];
      out[1] = in[1];
      out[2] = r;
    }
  } else {
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
      const uint8_t r = in[0];
      out[0] = in[2];
      out[1] = in[1];
      out[2] = r;
      out[3] = in[3];
    }
  }
}

// The unread rest of the PNG: `at` moves forward as `left` shrinks, and their sum stays at the end
// of the file.
struct MemoryReader {
  const uint8_t *at;
  size_t left;
};

void ReadCallback(png_structp png, png_bytep data, png_size_t length) {
  auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
  // libpng expects exactly `length` bytes, so a short read can't be returned. png_error doesn't
  // come back: it jumps to the setjmp in DecodeLibpng, which then returns false.
  if (length > reader->left) png_error(png, "read past the end");
  memcpy(data, reader->at, length);
  reader->at += length;
  reader->left -= length;
}

}  // namespace

DibBuffer MakeDibBuffer(const BenchImage &image) {
  DibBuffer dib;
  // Rounds the row up to a multiple of 4 bytes: 5 RGB pixels take 15 bytes, and (15 + 3) & ~3
  // gives 16. RGBA rows are already multiples of 4.
  dib.stride = (image.width * image.channels + 3) & ~3u;
  dib.pixels.assign(size_t(dib.stride) * image.height, 0);
  return dib;
}

bool DecodeOurs(const BenchImage &image, DibBuffer *copy) {
  // GetPNGSkin is passed only an id, so the module that holds the resource is handed over through
  // this global first.
  ModuleInstance = BenchModule(image);
  HBITMAP bitmap = GetPNGSkin(nullptr, image.resourceId);
  if (bitmap == nullptr) return false;
  if (copy != nullptr) {
    BITMAP bm;
    GetObjectA(bitmap, sizeof bm, &bm);
    // These bits belong to the bitmap, so they have to be copied before DeleteObject below.
    const uint8_t *bits = static_cast<const uint8_t *>(bm.bmBits);
    copy->stride = uint32_t(bm.bmWidthBytes);
    copy->pixels.assign(bits, bits + size_t(bm.bmWidthBytes) * bm.bmHeight);
  }
  DeleteObject(bitmap);
  return true;
}

bool InflateOurs(const BenchImage &image) {
  PngDecoder decoder;
  PngInit(&decoder);
  PngAttachResource(&decoder, BenchModule(image), MAKEINTRESOURCEA(image.resourceId));
  // The result is kept in a local so that the decoder can be released on success and failure
  // alike.
  const DWORD ok = PngDecode(&decoder);
  PngRelease(&decoder);
  return ok != 0;
}

bool DecodeLibpng(const BenchImage &image, DibBuffer *out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader = {image.png.data(), image.png.size()};
  std::vector<png_bytep> rows;
  // Errors raised by libpng in the calls below land here, so this has to be set before the first
  // of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadCallback);
  // Our decoder checks no CRC and no Adler-32; neither does libpng here.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  png_set_bgr(png);  // libpng's own swap, done as it writes the row
  // Returns the number of passes, 1 unless the image is interlaced. It and png_set_bgr must come
  // before png_read_update_info, which makes the requested transforms take effect.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  uint8_t *base = out->pixels.data();
  if (passes == 1) {
    for (uint32_t y = 0; y < image.height; ++y) png_read_row(png, base + size_t(y) * out->stride, nullptr);
  } else {
    // An interlaced image fills its rows over several passes, so libpng needs all row pointers at
    // once. They step by the stride, which leaves the padding untouched.
    rows.resize(image.height);
    for (uint32_t y = 0; y < image.height; ++y) rows[y] = base + size_t(y) * out->stride;
    png_read_image(png, rows.data());
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool DecodeSpng(const BenchImage &image, DibBuffer *out) {
  spng_ctx *ctx = spng_ctx_new(0);
  if (ctx == nullptr) return false;
  spng_set_png_buffer(ctx, image.png.data(), image.png.size());
  spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);  // no checksums, as ours
  const int format = image.channels == 4 ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  const uint32_t rowBytes = image.width * image.channels;
  bool ok = true;
  if (!image.interlaced) {
    // Row by row straight into the bitmap, each swapped while still in cache.
    ok = spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE) == 0;
    for (uint32_t y = 0; ok && y < image.height; ++y) {
      uint8_t *row = out->pixels.data() + size_t(y) * out->stride;
      const int status = spng_decode_row(ctx, row, rowBytes);
      // The last row comes back with SPNG_EOI instead of 0, so both count as success.
      ok = status == 0 || status == SPNG_EOI;
      SwapRow(row, row, image.width, image.channels);
    }
  } else {
    // Adam7: the whole image first, then swapped into the bitmap.
    size_t size = 0;
    spng_decoded_image_size(ctx, format, &size);
    uint8_t *whole = static_cast<uint8_t *>(malloc(size));
    ok = whole != nullptr && spng_decode_image(ctx, whole, size, format, 0) == 0;
    // `whole` is packed at rowBytes per row, while the bitmap steps by its padded stride.
    for (uint32_t y = 0; ok && y < image.height; ++y)
      SwapRow(whole + size_t(y) * rowBytes, out->pixels.data() + size_t(y) * out->stride,
              image.width, image.channels);
    free(whole);
  }
  spng_ctx_free(ctx);
  return ok;
}

bool DecodeStb(const BenchImage &image, DibBuffer *out) {
  int width, height, channels;
  // The final 0 keeps the file's own channel count, so the rows below are image.channels wide.
  uint8_t *pixels = stbi_load_from_memory(image.png.data(), int(image.png.size()), &width,
                                          &height, &channels, 0);
  if (pixels == nullptr) return false;
  const uint32_t rowBytes = image.width * image.channels;
  for (uint32_t y = 0; y < image.height; ++y)
    SwapRow(pixels + size_t(y) * rowBytes, out->pixels.data() + size_t(y) * out->stride,
            image.width, image.channels);
  stbi_image_free(pixels);
  return true;
}

bool InflateZlib(const BenchImage &image, std::vector<uint8_t> *raw) {
  // Goes in as the room available and comes out as the bytes written; the comparison with rawSize
  // then rejects a stream that ends early.
  uLongf length = uLongf(raw->size());
  return uncompress(raw->data(), &length, image.zlib.data(), uLong(image.zlib.size())) == Z_OK &&
         length == image.rawSize;
}

bool InflateLibdeflate(const BenchImage &image, std::vector<uint8_t> *raw) {
  // The decompressor is made once, as a program decoding many images would.
  static libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
  // Asking for the written length lets a short result count as success in the library, so it is
  // compared with rawSize here.
  size_t length = 0;
  return libdeflate_zlib_decompress(decompressor, image.zlib.data(), image.zlib.size(),
                                    raw->data(), raw->size(), &length) == LIBDEFLATE_SUCCESS &&
         length == image.rawSize;
}

namespace {
// Adapters to the ContenderRun signature, dropping the unused buffers. DecodeOurs runs without
// `copy`, so copying the pixels out is never timed.
bool RunOurs(const BenchImage &i, DibBuffer *, std::vector<uint8_t> *) { return DecodeOurs(i); }
bool RunLibpng(const BenchImage &i, DibBuffer *d, std::vector<uint8_t> *) { return DecodeLibpng(i, d); }
bool RunSpng(const BenchImage &i, DibBuffer *d, std::vector<uint8_t> *) { return DecodeSpng(i, d); }
bool RunStb(const BenchImage &i, DibBuffer *d, std::vector<uint8_t> *) { return DecodeStb(i, d); }
bool RunInflateOurs(const BenchImage &i, DibBuffer *, std::vector<uint8_t> *) { return InflateOurs(i); }
bool RunZlib(const BenchImage &i, DibBuffer *, std::vector<uint8_t> *r) { return InflateZlib(i, r); }
bool RunLibdeflate(const BenchImage &i, DibBuffer *, std::vector<uint8_t> *r) { return InflateLibdeflate(i, r); }
}  // namespace

ContenderRun FindContender(const char *name) {
  // The drivers use these exact spellings; a name must match in full, case included.
  static const struct {
    const char *name;
    ContenderRun run;
  } kContenders[] = {{"ours", RunOurs},           {"libpng", RunLibpng},
                     {"spng", RunSpng},           {"stb", RunStb},
                     {"inflate-ours", RunInflateOurs}, {"zlib", RunZlib},
                     {"libdeflate", RunLibdeflate}};
  for (const auto &c : kContenders)
    if (strcmp(c.name, name) == 0) return c.run;
  return nullptr;
}
