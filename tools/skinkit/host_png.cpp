#include "tools/skinkit/host_png.h"

#include "png/formats.h"
#include "png/png_decoder.h"
#include "tools/skinkit/png_bytes.h"
#include "tools/skinkit/png_chunks.h"
#include "tools/skinkit/png_out.h"

namespace {

const uint8_t kColorTypeRgb = 2, kColorTypeGreyAlpha = 4, kColorTypeRgba = 6;
// Grey and alpha as they are, 8 bits each: the decoder's bitmap formats drop
// the alpha of grey images, and a skin must not lose it unseen.
const DWORD kGreyAlpha8 = 0x04080000, kGreyAlpha16High = 0x04100006;

std::string Describe(const PngFileInfo &png) {
  return std::string(PngColorTypeName(png.colorType)) + ", " + std::to_string(png.bitDepth) + "-bit" +
         (png.interlace ? ", Adam7" : "");
}

}  // namespace

bool DecodeToRgba(const std::vector<uint8_t> &file, int &width, int &height, std::vector<uint8_t> &rgba,
                  std::string &problem) {
  PngDecoder d;
  PngInit(&d);
  PngAttachBytes(&d, file.data(), file.size());
  PngDecode(&d);
  if (d.state != PNG_STATE_DECODED) {
    problem = std::string("our decoder does not read it: ") + PngErrorName(d.error);
    PngRelease(&d);
    return false;
  }
  PngBitmapInfo info = {};
  DWORD format = 0;
  PngFillBitmapInfo(&d, reinterpret_cast<BITMAPINFO *>(&info), &format);
  if (d.colorType == kColorTypeGreyAlpha) format = d.bitDepth == 16 ? kGreyAlpha16High : kGreyAlpha8;
  int row = PngFindOutputFormat(format);
  // Images of skins are small; the bound keeps every size below in range.
  if (row < 0 || d.width == 0 || d.height == 0 || d.width > 16384 || d.height > 16384) {
    problem = "our decoder does not read it at this size";
    PngRelease(&d);
    return false;
  }
  width = int(d.width);
  height = int(d.height);
  size_t bits = kPngOutputBitsPerPixel[row];
  size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * size_t(height), 0);
  bool ok = PngReconstruct(&d, pixels.data(), format) != 0;
  uint8_t colorType = d.colorType;
  PngRelease(&d);
  if (!ok) {
    problem = "our decoder does not read its rows";
    return false;
  }
  rgba.assign(size_t(width) * size_t(height) * 4, 255);
  for (int y = 0; y < height; ++y) {
    const uint8_t *in = &pixels[stride * size_t(y)];
    for (int x = 0; x < width; ++x) {
      uint8_t *p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      if (colorType == kColorTypeGreyAlpha) {
        p[0] = p[1] = p[2] = in[2 * x];
        p[3] = in[2 * x + 1];
      } else if (bits >= 24) {
        const uint8_t *bgr = in + size_t(x) * bits / 8;
        p[0] = bgr[2], p[1] = bgr[1], p[2] = bgr[0];
        if (bits == 32) p[3] = bgr[3];
      } else {
        // Indices of 1, 4 or 8 bits into the colour table (grey levels or
        // the palette), leftmost pixel in the high bits.
        size_t bit = size_t(x) * bits;
        unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        const RGBQUAD &c = info.bmiColors[index];
        p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
      }
    }
  }
  return true;
}

bool MakeHostPng(const std::vector<uint8_t> &file, int channels, HostPng &out, std::string &problem) {
  PngFileInfo png = ReadPngInfo(file.data(), file.size());
  if (!png.isPng || !png.hasHeader) {
    problem = "not a PNG file";
    return false;
  }
  uint8_t wanted = channels == 3 ? kColorTypeRgb : kColorTypeRgba;
  if (png.bitDepth == 8 && png.colorType == wanted && png.interlace == 0) {
    out.bytes = file;
    out.converted = false;
    return true;
  }
  for (const PngChunkEntry &chunk : png.chunks)
    if (chunk.type == "tRNS") {
      problem = "has a tRNS chunk; a skin shows through by the key colour alone, so leave transparency out";
      return false;
    }
  int width, height;
  std::vector<uint8_t> rgba;
  if (!DecodeToRgba(file, width, height, rgba, problem)) return false;
  std::vector<uint8_t> pixels;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (channels == 3 && rgba[i + 3] != 255) {
      size_t at = i / 4;
      problem = "pixel (" + std::to_string(at % size_t(width)) + ", " + std::to_string(at / size_t(width)) +
                ") has alpha " + std::to_string(rgba[i + 3]) + ", 255 expected (an RGB image keeps no alpha)";
      return false;
    }
    pixels.insert(pixels.end(), rgba.begin() + long(i), rgba.begin() + long(i) + channels);
  }
  if (!EncodePng(width, height, channels, pixels.data(), out.bytes)) {
    problem = "cannot encode it again";
    return false;
  }
  out.converted = true;
  out.from = Describe(png);
  return true;
}
