// libFuzzer target: any input is an author's PNG, as pack takes it. zlib is
// the oracle for the image data: ReadAuthorPng may take a file only when
// zlib inflates the joined IDAT run to its end, to exactly the raw size,
// with nothing after the Adler-32; and where zlib does, a refusal must not
// blame the image data. A file taken holds no chunk the format forbids,
// and converts to the host's form, which is taken again with the same
// pixels.
#include <zlib.h>

#include <string>
#include <vector>

#include "fuzz/library_oracle.h"
#include "png/parse.h"
#include "tools/skinkit/host_png.h"
#include "tools/skinkit/png_bytes.h"

namespace {

// The first run of IDAT chunks joined, as the decoder reads it, up to IEND
// (what lies past IEND is not part of the image); `broken` when another
// IDAT chunk follows the run's end, which the rules refuse as image data
// broken up, whatever zlib makes of the first run.
struct IdatRun {
  std::vector<uint8_t> data;
  bool broken = false;
};

IdatRun ReadIdatRun(const uint8_t *data, size_t size) {
  IdatRun run;
  bool inRun = false, ended = false;
  for (size_t at = 8; at + 12 <= size;) {
    uint32_t length = PngReadBig32(data + at);
    if (length > size - at - 12) break;
    const std::string type(reinterpret_cast<const char *>(data + at + 4), 4);
    if (type == "IEND") break;
    bool idat = type == "IDAT";
    if (inRun && !idat) inRun = false, ended = true;
    if (idat && ended) run.broken = true;
    if (idat && !ended) run.data.insert(run.data.end(), data + at + 8, data + at + 8 + length), inRun = true;
    at += 12 + size_t(length);
  }
  return run;
}

// What the PNG format forbids outright in any chunk up to IEND, walked
// apart from the rules' own code: a chunk type of other than four ASCII
// letters, a PLTE of a part of an entry.
bool ForbiddenChunk(const uint8_t *data, size_t size) {
  for (size_t at = 8; at + 12 <= size;) {
    uint32_t length = PngReadBig32(data + at);
    if (length > size - at - 12) break;
    for (size_t i = 4; i < 8; ++i) {
      uint8_t folded = uint8_t(data[at + i] | 0x20);  // in a to z for the letters alone
      if (folded < 'a' || folded > 'z') return true;
    }
    const std::string type(reinterpret_cast<const char *>(data + at + 4), 4);
    if (type == "PLTE" && length % 3 != 0) return true;
    if (type == "IEND") break;
    at += 12 + size_t(length);
  }
  return false;
}

enum class Zlib { kWhole, kNotWhole, kStricter };

// zlib's verdict: the stream inflates to its end with exactly `rawSize`
// bytes and no byte of the run is left over. kStricter where zlib refuses
// what the decoder, as specified, takes: code length sets that are not
// complete, and literal or distance counts past those in use (286, 30).
Zlib ZlibVerdict(const IdatRun &idat, size_t rawSize) {
  if (idat.broken) return Zlib::kNotWhole;
  const std::vector<uint8_t> &run = idat.data;
  std::vector<uint8_t> out(rawSize + 1);
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) Finding("inflateInit failed");
  z.next_in = const_cast<Bytef *>(run.data());
  z.avail_in = uInt(run.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  int status = inflate(&z, Z_FINISH);
  std::string message = z.msg ? z.msg : "";
  bool whole = status == Z_STREAM_END && z.total_out == rawSize && z.avail_in == 0;
  inflateEnd(&z);
  if (whole) return Zlib::kWhole;
  bool stricter = status == Z_DATA_ERROR && (message.find(" set") != std::string::npos ||
                                             message == "too many length or distance symbols");
  return stricter ? Zlib::kStricter : Zlib::kNotWhole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  AuthorPng png;
  std::string problem;
  bool taken = ReadAuthorPng(file, 0, 0, png, problem);
  PngDecoder d;
  PngInit(&d);
  size_t rawSize = PngAttachBytes(&d, data, size) ? PngRawSize(&d) : 0;
  PngRelease(&d);
  if (rawSize == 0) {
    if (taken) Finding("taken without a header the decoder attaches");
    return 0;
  }
  if (rawSize > (size_t(1) << 26)) return 0;  // too large to be worth a second inflation
  Zlib verdict = ZlibVerdict(ReadIdatRun(data, size), rawSize);
  if (taken && verdict == Zlib::kNotWhole) Finding("taken, but zlib does not inflate its image data whole");
  if (!taken && verdict == Zlib::kWhole && problem.find("image data") != std::string::npos)
    Finding("zlib inflates the image data whole, yet: " + problem);
  if (!taken) return 0;
  if (ForbiddenChunk(data, size)) Finding("taken with a chunk the PNG format forbids");
  HostPng host;
  if (!MakeHostPng(file, 4, png.info.width, png.info.height, host, problem)) Finding("no host form: " + problem);
  AuthorPng again;
  if (!ReadAuthorPng(host.bytes, png.info.width, png.info.height, again, problem))
    Finding("the host form is refused: " + problem);
  if (again.rgba != png.rgba) Finding("the host form has other pixels");
  return 0;
}
