/*
 * Takes a PNG file as an author saved it and gives back one in the form the host reads, or one
 * line saying why not. MakeHostPng has ReadAuthorPng check the container, the size, the image data
 * and the alpha, then keeps the file's own bytes or encodes the pixels again. WellFormed must come
 * after ReadPngInfo has walked the file without error, since it indexes the bytes by the chunk
 * lengths found there. DecodeBounded turns each format the decoder gives into RGBA, so later steps
 * know one layout only. DecodeAuthorPng and ImageDataIntact use the same decoder but ask for less.
 */
#include "tools/skinkit/host_png.h"

#include <cstdio>

#include "png/formats.h"
#include "png/inflate/idat_reader.h"
#include "png/inflate/inflate.h"
#include "png/parse.h"
#include "png/png_decoder.h"
#include "tools/skinkit/outside_text.h"
#include "tools/skinkit/png_bytes.h"
#include "tools/skinkit/png_out.h"

namespace {

const uint8_t kColorTypeGrey = 0, kColorTypeRgb = 2, kColorTypePalette = 3, kColorTypeGreyAlpha = 4,
              kColorTypeRgba = 6;
// Grey and alpha as they are, 8 bits each: the decoder's bitmap formats drop
// the alpha of grey images, and a skin must not lose it unseen.
const DWORD kGreyAlpha8 = 0x04080000, kGreyAlpha16High = 0x04100006;

std::string Describe(const PngFileInfo &png) {
  return std::string(PngColorTypeName(png.colorType)) + ", " + std::to_string(png.bitDepth) + "-bit" +
         (png.interlace ? ", Adam7" : "");
}

uint32_t Crc32(const uint8_t *bytes, size_t size) {
  // Filled on the first call. Entry 0 is 0 even in a filled table, so entry 1 is the one that
  // tells whether the work is done.
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// `a` is 1 plus the sum of the bytes and `b` the sum of every value `a` takes, both modulo 65521.
// For the bytes 1 and 2, `a` goes to 2 and 4, `b` to 2 and 6, and the result is 0x00060004. No
// bytes give 1.
uint32_t Adler32(const uint8_t *bytes, size_t size) {
  uint32_t a = 1, b = 0;
  // The outer loop has no step of its own: the inner one moves `i` on, a stretch at a time.
  for (size_t i = 0; i < size;) {
    // 5552 bytes at most between reductions keep b below 2^32.
    for (size_t end = i + 5552 < size ? i + 5552 : size; i < end; ++i) a += bytes[i], b += a;
    a %= 65521, b %= 65521;
  }
  return b << 16 | a;
}

// A damaged stream's fault in the words of the format.
struct FaultWords {
  DWORD fault;
  const char *words;
};
const FaultWords kFaultWords[] = {
    {INFLATE_FAULT_BAD_METHOD, "its zlib header names no deflate stream"},
    {INFLATE_FAULT_BAD_WINDOW, "its zlib header asks for a window over 32 K"},
    {INFLATE_FAULT_PRESET_DICTIONARY, "its zlib header asks for a preset dictionary"},
    {INFLATE_FAULT_RESERVED_BLOCK, "a block of the reserved type 3"},
    {INFLATE_FAULT_STORED_LENGTH, "a stored block whose length fails its check"},
    {INFLATE_FAULT_OVER_SUBSCRIBED, "code lengths that use more codes than exist"},
    {INFLATE_FAULT_INVALID_CODE, "bits that match no code of their block"},
    {INFLATE_FAULT_INVALID_LENGTH, "a length code past 285"},
    {INFLATE_FAULT_INVALID_DISTANCE, "a distance code past 29"},
    {INFLATE_FAULT_DISTANCE_TOO_FAR, "a match that reaches back before the first byte"},
};

// The image data complete and intact, as the host's decoder does not ask:
// data that ends early it decodes on with zero bits, and it reads no
// check value. One line for the first of these that fails: the stream
// ends within the data, in its final block, having decoded exactly the
// image's rows, with its Adler-32 after it and nothing more.
bool ImageDataWhole(const PngDecoder &d, const InflateReport &report, std::string &problem) {
  // The zlib header's check bits, which the decoder does not read.
  IdatByteReader data;
  IdatReaderStart(&data, &d);
  // The two bytes must be read in this order: taken as one number, high byte first, they have to
  // be a multiple of 31. 0x78 0x9C is 30876, which is 996 times 31.
  DWORD cmf = IdatReaderNext(&data), flg = IdatReaderNext(&data);
  std::string rows = std::to_string(d.height) + " rows of " +
                     std::to_string(d.height ? report.rawSize / d.height : 0);
  // The rows of the seven passes differ in length, so a single figure of bytes per row would be
  // wrong here.
  if (d.interlace) rows = "the image's seven passes";
  // The order of the tests chooses the message. A stream cut short would also fail the length and
  // Adler-32 tests further down, so the cause is asked for before its consequences. The header
  // check counts only when the decoder found no fault, since a named fault says more.
  if (report.dataEnded) {
    problem = "the image data is cut short: the stream stops before its final block ends";
  } else if (report.fault == INFLATE_FAULT_OUTPUT_OVERFLOW) {
    problem = "the image data holds more than the " + std::to_string(report.rawSize) + " bytes of " + rows;
  } else if (report.fault == INFLATE_FAULT_NONE && (cmf << 8 | flg) % 31 != 0) {
    problem = "the image data is damaged: its zlib header fails its check (FCHECK)";
  } else if (report.fault != INFLATE_FAULT_NONE) {
    // The decoder's own name for the fault stands in when the table has no words for it.
    const char *words = InflateFaultName(report.fault);
    for (const FaultWords &f : kFaultWords)
      if (f.fault == report.fault) words = f.words;
    problem = std::string("the image data is damaged: ") + words;
  } else if (report.written != report.rawSize) {
    problem = "the image data ends early: it decodes to " + std::to_string(report.written) + " bytes, expected " +
              std::to_string(report.rawSize) + " (" + rows + ")";
  } else if (report.dataSize - report.streamEnd < 4) {
    problem = "the image data is cut short: its Adler-32 check value is missing";
  } else if (report.trailer != Adler32(d.raw, report.written)) {
    char text[128];
    snprintf(text, sizeof text, "the image data is damaged: its Adler-32 is 0x%08X, the stream says 0x%08X",
             unsigned(Adler32(d.raw, report.written)), unsigned(report.trailer));
    problem = text;
  } else if (report.dataSize - report.streamEnd > 4) {
    // Four of the bytes left after the stream are the check value itself: with 9 left, 5 are
    // extra.
    DWORD extra = report.dataSize - report.streamEnd - 4;
    problem = "the image data has " + std::to_string(extra) + (extra == 1 ? " byte" : " bytes") +
              " after its Adler-32 check value; expected none";
  }
  // The answer is read from `problem`, so it must come in empty: text left from an earlier call
  // would count as a fault.
  return problem.empty();
}

// A-Z and a-z only: the format gives no meaning to any other byte, and a
// decoder that reads such a type as a letter's case would be guessing.
bool FourLetters(const std::string &type) {
  if (type.size() != 4) return false;
  for (char c : type)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Whole 3-byte entries, 1 to 256 of them, and for a palette image no more
// than its bit depth can index.
bool PaletteFits(const PngFileInfo &png, uint32_t length, std::string &problem) {
  // A 2-bit palette image can index 4 entries, so a PLTE of 15 bytes, 5 entries, is refused. In an
  // image of another colour type the palette may hold up to 256 whatever the bit depth.
  uint32_t most = png.colorType == kColorTypePalette && png.bitDepth < 8 ? 1u << png.bitDepth : 256;
  if (length % 3 != 0)
    problem = "the PLTE chunk holds " + std::to_string(length) + " bytes; expected whole 3-byte entries";
  else if (length == 0 || length / 3 > most)
    problem = "the PLTE chunk holds " + std::to_string(length / 3) + " entries; expected 1 to " +
              std::to_string(most) + (most < 256 ? " for " + std::to_string(png.bitDepth) + "-bit pixels" : "");
  return problem.empty();
}

// The container rules beyond what ReadPngInfo's walk has already held: the
// walk reached IEND with every chunk inside the file.
bool WellFormed(const std::vector<uint8_t> &file, const PngFileInfo &png, std::string &problem) {
  // The offset of the current chunk, starting past the 8-byte signature. A chunk is 4 bytes of
  // length, 4 of type, its data and 4 of CRC, hence the step of 12 plus the length. An IHDR of 13
  // bytes at 8 has its CRC at 29, and the next chunk starts at 33.
  size_t at = 8;
  int headers = 0, palettes = 0;
  bool dataSeen = false, dataEnded = false;
  for (size_t i = 0; i < png.chunks.size(); ++i) {
    const PngChunkEntry &chunk = png.chunks[i];
    size_t length = chunk.length;
    if (!FourLetters(chunk.type)) {
      problem = "the chunk at byte " + std::to_string(at) + " is of type " + EscapedText(chunk.type) +
                "; a chunk type is four ASCII letters";
      return false;
    }
    // The CRC covers the type and the data but not the length field, so the sum runs from at + 4
    // over 4 + length bytes.
    uint32_t stored = PngReadBig32(&file[at + 8 + length]);
    if (Crc32(&file[at + 4], 4 + length) != stored) {
      problem = "the " + EscapedText(chunk.type) + " chunk at byte " + std::to_string(at) + " has a wrong CRC";
      return false;
    }
    if (chunk.type == "IHDR") ++headers;
    // The count goes up inside the test, for each PLTE met; the palette rules after the loop rely
    // on it.
    if (chunk.type == "PLTE" && (++palettes > 1 || dataSeen)) {
      problem = "a PLTE chunk after the first PLTE or after IDAT";
      return false;
    }
    if (chunk.type == "PLTE" && !PaletteFits(png, chunk.length, problem)) return false;
    // The decoder reads the first run of IDAT chunks only: data past a gap
    // would be lost without a word.
    if (chunk.type == "IDAT" && dataEnded) {
      // A gap can only follow an earlier IDAT, so there is always a chunk before this one to name.
      problem = "the image data is broken up: the IDAT chunk at byte " + std::to_string(at) + " follows a " +
                EscapedText(png.chunks[i - 1].type) + " chunk; expected all IDAT chunks in one unbroken run";
      return false;
    }
    // Must stay after the test for a broken run and before `dataSeen` is set: the first other
    // chunk after an IDAT closes the run, and any IDAT after that is refused.
    if (dataSeen && chunk.type != "IDAT") dataEnded = true;
    if (chunk.type == "IDAT") dataSeen = true;
    at += 12 + length;
    if (chunk.type == "tRNS") {
      // The chunk's presence is enough, even if its entries are all opaque; its contents are not
      // looked at.
      problem = "has a tRNS chunk; the key colour alone shows through, so leave transparency out";
      return false;
    }
  }
  // The first chunk can be read without a test for an empty list, because a walk that reached IEND
  // has listed at least that one.
  if (png.chunks[0].type != "IHDR" || headers != 1) {
    problem = "got " + std::to_string(headers) + " IHDR chunks, the first chunk " + EscapedText(png.chunks[0].type) +
              "; expected one IHDR, first";
    return false;
  }
  if (png.colorType == kColorTypePalette && palettes == 0) {
    problem = "a palette image without a PLTE chunk";
    return false;
  }
  if ((png.colorType == kColorTypeGrey || png.colorType == kColorTypeGreyAlpha) && palettes != 0) {
    problem = "a grey image with a PLTE chunk";
    return false;
  }
  if (!dataSeen) {
    problem = "no IDAT chunk: the file holds no image data";
    return false;
  }
  if (png.trailingBytes) {
    problem = std::to_string(png.trailingBytes) + " bytes after IEND";
    return false;
  }
  return true;
}

// The decoded image as top-down RGBA, at most `maxWidth` x `maxHeight`:
// the bound is held at attach, before PngDecode allocates the raw data.
// `whole`: the image data must be complete and intact (ImageDataWhole).
bool DecodeBounded(const std::vector<uint8_t> &file, uint32_t maxWidth, uint32_t maxHeight, bool whole,
                   AuthorPng &png, std::string &problem) {
  PngDecoder d;
  // From here on every way out must release the decoder, the refusals included.
  PngInit(&d);
  bool attached = PngAttachBytes(&d, file.data(), file.size()) != 0;
  if (attached && (d.width > maxWidth || d.height > maxHeight)) {
    problem = "got " + std::to_string(d.width) + " x " + std::to_string(d.height) + " pixels, expected at most " +
              std::to_string(maxWidth) + " x " + std::to_string(maxHeight);
    PngRelease(&d);
    return false;
  }
  InflateReport report = {};
  bool decoded = attached && PngDecodeReport(&d, &report);
  // Asked before the decoder's own result, so that damaged data is described in the format's terms
  // and not just by an error name. When inflating never ran, the report has nothing to judge and
  // the decoder's error is told below.
  if (attached && whole && report.fault != INFLATE_FAULT_NOT_RUN && !ImageDataWhole(d, report, problem)) {
    PngRelease(&d);
    return false;
  }
  if (!decoded) {
    problem = std::string("our decoder does not read it: ") + PngErrorName(d.error);
    PngRelease(&d);
    return false;
  }
  PngBitmapInfo info = {};
  DWORD format = 0;
  PngFillBitmapInfo(&d, reinterpret_cast<BITMAPINFO *>(&info), &format);
  // Both of these formats give two bytes a pixel, grey then alpha, which is how the loop below
  // reads them whatever the file's bit depth.
  if (d.colorType == kColorTypeGreyAlpha) format = d.bitDepth == 16 ? kGreyAlpha16High : kGreyAlpha8;
  int row = PngFindOutputFormat(format);
  if (row < 0) {
    problem = "our decoder has no output format for it";
    PngRelease(&d);
    return false;
  }
  int width = png.width = int(d.width);
  int height = png.height = int(d.height);
  size_t bits = kPngOutputBitsPerPixel[row];
  // Bitmap rows are padded to whole 4-byte units: 18 pixels of 24 bits are 432 bits, which round
  // up to 14 units or 56 bytes.
  size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * size_t(height), 0);
  bool ok = PngReconstruct(&d, pixels.data(), format) != 0;
  // Copied out because the decoder is released next; nothing after that reads `d`.
  uint8_t colorType = d.colorType;
  PngRelease(&d);
  if (!ok) {
    problem = "our decoder does not read its rows";
    return false;
  }
  std::vector<uint8_t> &rgba = png.rgba;
  // Every byte starts at 255, so the pixels of formats without alpha come out opaque though the
  // loop never writes their fourth byte.
  rgba.assign(size_t(width) * size_t(height) * 4, 255);
  for (int y = 0; y < height; ++y) {
    const uint8_t *in = &pixels[stride * size_t(y)];
    for (int x = 0; x < width; ++x) {
      uint8_t *p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      if (colorType == kColorTypeGreyAlpha) {
        p[0] = p[1] = p[2] = in[2 * x];
        p[3] = in[2 * x + 1];
      } else if (bits >= 24) {
        // The bitmap holds blue first and the result red first, so the outer two bytes change
        // places.
        const uint8_t *bgr = in + size_t(x) * bits / 8;
        p[0] = bgr[2], p[1] = bgr[1], p[2] = bgr[0];
        if (bits == 32) p[3] = bgr[3];
      } else {
        // Indices of 1, 4 or 8 bits into the colour table (grey levels or
        // the palette), leftmost pixel in the high bits.
        size_t bit = size_t(x) * bits;
        // With 4 bits a pixel, pixel 4 starts at bit 16 and takes byte 2 shifted by 4, its high
        // half; pixel 5 starts at bit 20 and takes the same byte shifted by 0, and the mask keeps
        // its low half.
        unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        const RGBQUAD &c = info.bmiColors[index];
        p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
      }
    }
  }
  return true;
}

}  // namespace

bool ReadAuthorPng(const std::vector<uint8_t> &file, uint32_t width, uint32_t height, AuthorPng &png,
                   std::string &problem) {
  png.info = ReadPngInfo(file.data(), file.size());
  const PngFileInfo &info = png.info;
  if (!info.isPng) {
    problem = "not a PNG file";
    return false;
  }
  if (!info.error.empty()) {
    problem = "a damaged PNG file: " + info.error;
    return false;
  }
  if (!WellFormed(file, info, problem)) return false;
  // Both zero accepts any size up to kAuthorPngMaxSide on each side. Otherwise both sides must
  // match exactly, and a single zero is compared like any other number.
  bool anySize = width == 0 && height == 0;
  if (anySize ? info.width > kAuthorPngMaxSide || info.height > kAuthorPngMaxSide
              : info.width != width || info.height != height) {
    problem = "got " + std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels, expected " +
              (anySize ? "at most " + std::to_string(kAuthorPngMaxSide) + " a side"
                       : std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  if (!DecodeBounded(file, anySize ? kAuthorPngMaxSide : width, anySize ? kAuthorPngMaxSide : height, true, png,
                     problem))
    return false;
  for (size_t i = 3; i < png.rgba.size(); i += 4)
    if (png.rgba[i] != 255) {
      // `i` points at an alpha byte, so a quarter of it, rounded down, is the pixel's number in
      // row order. In an image 200 wide, byte 807 belongs to pixel 201, which is (1, 1).
      size_t at = i / 4;
      problem = "pixel (" + std::to_string(at % size_t(png.width)) + ", " + std::to_string(at / size_t(png.width)) +
                "): got alpha " + std::to_string(png.rgba[i]) +
                ", expected 255 (the key colour alone shows through, never alpha)";
      return false;
    }
  return true;
}

// Returns false only when the image data was inflated and found wanting. A file that does not
// attach, is larger than the bound or never gets as far as inflating gives true with `problem`
// untouched, so true does not mean that the file can be decoded.
bool ImageDataIntact(const uint8_t *file, size_t size, std::string &problem) {
  PngDecoder d;
  PngInit(&d);
  bool intact = true;
  if (PngAttachBytes(&d, file, size) && d.width <= kAuthorPngMaxSide && d.height <= kAuthorPngMaxSide) {
    InflateReport report = {};
    PngDecodeReport(&d, &report);
    intact = report.fault == INFLATE_FAULT_NOT_RUN || ImageDataWhole(d, report, problem);
  }
  PngRelease(&d);
  return intact;
}

// The lenient reader: it holds the file neither to the container rules nor to whole image data,
// full opacity or a given size. An error of the walk is not tested here but stays in `png.info`
// for the caller to see.
bool DecodeAuthorPng(const std::vector<uint8_t> &file, AuthorPng &png, std::string &problem) {
  png.info = ReadPngInfo(file.data(), file.size());
  if (!png.info.isPng) {
    problem = "not a PNG file";
    return false;
  }
  return DecodeBounded(file, kAuthorPngMaxSide, kAuthorPngMaxSide, false, png, problem);
}

// `channels` must be 3 or 4: it is also the number of bytes copied from each 4-byte pixel, and
// more would run past the last one.
bool MakeHostPng(const std::vector<uint8_t> &file, int channels, uint32_t width, uint32_t height, HostPng &out,
                 std::string &problem) {
  AuthorPng png;
  if (!ReadAuthorPng(file, width, height, png, problem)) return false;
  uint8_t wanted = channels == 3 ? kColorTypeRgb : kColorTypeRgba;
  // A file already in the host's form keeps its exact bytes, other chunks included. `out.from` is
  // set only for a converted file, so `converted` has to be looked at first.
  if (png.info.bitDepth == 8 && png.info.colorType == wanted && png.info.interlace == 0) {
    out.bytes = file;
    out.converted = false;
    return true;
  }
  std::vector<uint8_t> pixels;
  pixels.reserve(png.rgba.size() / 4 * size_t(channels));
  // For 3 channels this drops the fourth byte of each pixel. Nothing is lost, since ReadAuthorPng
  // has refused any alpha but 255.
  for (size_t i = 0; i < png.rgba.size(); i += 4)
    pixels.insert(pixels.end(), png.rgba.begin() + long(i), png.rgba.begin() + long(i) + channels);
  if (!EncodePng(png.width, png.height, channels, pixels.data(), out.bytes)) {
    problem = "cannot encode it again";
    return false;
  }
  out.converted = true;
  out.from = Describe(png.info);
  return true;
}
