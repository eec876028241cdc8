/*
 * Holds the decoder against independent readers of the same data. CompareFormsWithReference runs
 * each inflater on a record and buffer of its own and compares it with the reference inflater. In
 * native builds with libpng, RunDifferential decodes the input, checks the inflater's report
 * against zlib, then the forms against the reference, and last the pixels against libpng. The
 * first step that finds a problem ends that chain. Problems travel as strings, and an empty one
 * means no difference was found.
 */
#include "fuzz/differential_check.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "png/inflate/inflate.h"
#include "png/inflate/inflate_reference.h"
#include "png/inflate/symbol_loop.h"

namespace {

// One way of running the inflater; `form` is what PngInflateReportWithForm
// forces, INFLATE_LOOP_FORMS for the others.
struct InflateEntry {
  const char *name;
  // The unforced inflaters do not take a form, so small adapters below give them this signature
  // and ignore what they do not use.
  DWORD (*run)(PngDecoder *decoder, InflateReport *report, DWORD form);
  DWORD form;
  bool reports;  // fills the report
};

DWORD RunReference(PngDecoder *d, InflateReport *r, DWORD) { return PngInflateReference(d, r); }
DWORD RunPngInflate(PngDecoder *d, InflateReport *, DWORD) { return PngInflate(d); }
DWORD RunPngInflateReport(PngDecoder *d, InflateReport *r, DWORD) { return PngInflateReport(d, r); }

struct InflateRun {
  DWORD result, error;
  InflateReport report;
  std::vector<uint8_t> raw;  // rawSize bytes, then the guard
};

const size_t kGuardBytes = 32;
// Fills raw and the guard before each run, so a guard byte of another value afterwards shows a
// write past rawSize.
const uint8_t kUnwritten = 0xA5;

// Only the fields that describe the input are copied and the rest stay zero, so runs cannot affect
// each other or the caller's record.
InflateRun RunEntry(const PngDecoder &decoder, const InflateEntry &entry) {
  PngDecoder d;
  std::memset(&d, 0, sizeof d);
  d.source = decoder.source;
  d.sourceSize = decoder.sourceSize;
  d.firstIdat = decoder.firstIdat;
  d.rawSize = decoder.rawSize;
  d.error = PNG_ERR_STATE;  // each inflater must set it
  InflateRun run;
  run.raw.assign(size_t(decoder.rawSize) + kGuardBytes, kUnwritten);
  // The record only borrows this buffer. The vector in `run` owns it, so `d` must not go to
  // PngRelease.
  d.raw = run.raw.data();
  // An entry that fills no report leaves these zeros, and so adds nothing to the `chosen` forms in
  // CompareFormsWithReference.
  std::memset(&run.report, 0, sizeof run.report);
  run.result = entry.run(&d, &run.report, entry.form);
  run.error = d.error;
  return run;
}

// Difference compares just the fields listed here, so a field added to InflateReport goes
// unchecked until it has a row. symbolLoops is left out because it depends on the form that ran.
const struct {
  const char *name;
  DWORD InflateReport::*field;
} kReportFields[] = {
    {"fault", &InflateReport::fault},         {"finalBlockEnded", &InflateReport::finalBlockEnded},
    {"dataEnded", &InflateReport::dataEnded}, {"written", &InflateReport::written},
    {"rawSize", &InflateReport::rawSize},     {"streamEnd", &InflateReport::streamEnd},
    {"dataSize", &InflateReport::dataSize},   {"trailer", &InflateReport::trailer},
};

// What `run` gives that the reference does not; empty when nothing.
std::string Difference(const InflateRun &run, const InflateRun &reference, bool reported) {
  char text[200];
  if (run.result != reference.result || run.error != reference.error) {
    snprintf(text, sizeof text, "result %u error %u, the reference's %u and %u (fault %s)",
             unsigned(run.result), unsigned(run.error), unsigned(reference.result),
             unsigned(reference.error), InflateFaultName(reference.report.fault));
    return text;
  }
  // An entry without a report skips every field, but its guard and bytes are still checked below.
  for (const auto &f : kReportFields) {
    if (!reported || run.report.*f.field == reference.report.*f.field) continue;
    snprintf(text, sizeof text, "report %s %u, the reference's %u (fault %s, the reference's %s)",
             f.name, unsigned(run.report.*f.field), unsigned(reference.report.*f.field),
             InflateFaultName(run.report.fault), InflateFaultName(reference.report.fault));
    return text;
  }
  const size_t rawSize = run.raw.size() - kGuardBytes;
  for (size_t i = rawSize; i < run.raw.size(); ++i)
    if (run.raw[i] != kUnwritten) return "a byte written past rawSize";
  // Past what a failed inflater wrote, raw holds whatever it left there.
  const size_t compared = reference.result ? rawSize : reference.report.written;
  // If rawSize is 100 and the reference failed after writing 40 bytes, only bytes 0 to 39 are
  // compared.
  for (size_t i = 0; i < compared; ++i) {
    if (run.raw[i] == reference.raw[i]) continue;
    snprintf(text, sizeof text, "raw byte %u is %u, the reference's %u", unsigned(i),
             unsigned(run.raw[i]), unsigned(reference.raw[i]));
    return text;
  }
  return "";
}

// The forms for complete codes, which a forced run replaces.
const DWORD kCompleteForms = ~((1u << INFLATE_LOOP_FIXED) | (1u << INFLATE_LOOP_ANY));

}  // namespace

std::string CompareFormsWithReference(const PngDecoder &decoder) {
  // The reference runs once and first; each entry is then measured against this one run.
  const InflateRun reference =
      RunEntry(decoder, {"the reference", RunReference, INFLATE_LOOP_FORMS, true});
  std::vector<InflateEntry> entries = {
      {"PngInflate", RunPngInflate, INFLATE_LOOP_FORMS, false},
      {"PngInflateReport", RunPngInflateReport, INFLATE_LOOP_FORMS, true},
  };
  // The forced forms go behind the two unforced entries, because their check needs `chosen` to be
  // complete.
  for (DWORD form = 0; form < INFLATE_LOOP_FORMS; ++form)
    if (SymbolLoopForcible(form)) entries.push_back({"form", PngInflateReportWithForm, form, true});
  DWORD chosen = 0;  // the forms the chooser ran (PngInflateReport comes first)
  for (const InflateEntry &entry : entries) {
    const InflateRun run = RunEntry(decoder, entry);
    std::string problem = Difference(run, reference, entry.reports);
    const bool forced = entry.form != INFLATE_LOOP_FORMS;
    if (!forced) {
      chosen |= run.report.symbolLoops;
    } else if (problem.empty()) {
      // The forced form's bit is expected only where the chooser ran some form for complete codes,
      // and it replaces all of those bits. The FIXED and ANY bits must come out just as chosen. If
      // the chooser ran only FIXED, a forced run must report only FIXED as well.
      const DWORD expected =
          (chosen & ~kCompleteForms) | ((chosen & kCompleteForms) ? 1u << entry.form : 0);
      if (run.report.symbolLoops != expected) problem = "the forced form did not take the chosen ones' place";
    }
    if (problem.empty()) continue;
    char name[40];
    // The short format has no place for the form number; snprintf ignores the extra argument.
    snprintf(name, sizeof name, forced ? "%s %u" : "%s", entry.name, unsigned(entry.form));
    return std::string(name) + ": " + problem;
  }
  return "";
}

#if BREVANE_HAVE_LIBPNG && !defined(_WIN32)

#include <zlib.h>

#include "fuzz/decode_sequence.h"
#include "fuzz/reference_png.h"
#include "platform/platform_testing.h"
#include "tests/support/png_oracle.h"

namespace {

const DWORD kResourceId = 1;

std::string Describe(const PngDecoder &d, const char *what, const char *detail) {
  char text[160];
  snprintf(text, sizeof text, "%ux%u colour type %u depth %u interlace %u: %s: ",
           unsigned(d.width), unsigned(d.height), unsigned(d.colorType), unsigned(d.bitDepth),
           unsigned(d.interlace), what);
  // The detail is joined outside the buffer, so a long assertion message is not cut at 160
  // characters.
  return text + std::string(detail);
}

// Out of memory or bitmaps is no difference; every other failure is.
bool OutOfResources(const PngDecoder &d) {
  return d.error == PNG_ERR_NOMEM || d.error == PNG_ERR_BITMAP;
}

}  // namespace

std::string CompareInflateWithZlib(const PngDecoder &d, DWORD decoded,
                                   const InflateReport &report) {
  const std::vector<uint8_t> data = IdatRunData(d);
  if (report.fault == INFLATE_FAULT_NOT_RUN) return "";
  if (report.dataSize != data.size()) return "the report's data size is not the IDAT run's";
  // A successful decode, no fault and an ended final block must go together; any one without the
  // others is a contradiction.
  if ((decoded != 0) != (report.fault == INFLATE_FAULT_NONE) ||
      (decoded != 0) != (report.finalBlockEnded != 0))
    return "the report's fault disagrees with the result";
  if (report.fault > INFLATE_FAULT_NOT_RUN)
    return "the report names no fault";
  // zlib is the stricter reader (it tests FCHECK, the window, HLIT, the
  // Adler-32): a stream it takes whole, into at most rawSize bytes, is one
  // the decoder must take, to the same bytes, ending at the same place.
  std::vector<uint8_t> out(size_t(d.rawSize) + 1);
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return "";
  // zlib's next_in may be a pointer to non-const, but inflate only reads the input.
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  const size_t produced = z.total_out, consumed = z.total_in;
  inflateEnd(&z);
  // The spare byte in `out` tells a stream that is too long from one that fits: with rawSize 100,
  // a stream of 101 bytes still ends, but `produced` is 101. The decoder need not take such a
  // stream, nor one that zlib refuses, so neither is compared.
  if (status != Z_STREAM_END || produced > d.rawSize) return "";
  if (!decoded) return "zlib inflates a stream that the decoder refuses";
  // zlib's count includes the four bytes of the Adler-32 and streamEnd does not: if zlib consumed
  // 60 bytes, streamEnd must be 56.
  if (report.dataEnded || report.written != produced || report.streamEnd + 4 != consumed)
    return "the report disagrees with zlib on where the stream ended";
  // zlib has already matched this sum with the stream's trailer, so the report must hold the same
  // value, read in the same byte order.
  const uint32_t adler = uint32_t(adler32(adler32(0, nullptr, 0), out.data(), uInt(produced)));
  if (report.trailer != adler) return "the report's trailer is not the Adler-32 zlib checked";
  if (memcmp(out.data(), d.raw, produced) != 0) return "the bytes differ from zlib's";
  return "";
}

DifferentialResult CompareWithLibpng(PngDecoder *d) {
  DifferentialResult result;
  // Too large an image, like one libpng cannot read, returns with `compared` false and no problem,
  // so callers can tell it from agreement.
  if (uint64_t(d->width) * d->height > kFuzzMaxDevicePixels) return result;
  pngtest::OracleImage image;
  if (!pngtest::ReadWithLibpng(ReferencePng(*d), &image, nullptr, true)) return result;
  result.compared = true;
  // The header is settled first, because the pixel checks below take both sides to have the same
  // size and layout.
  if (image.width != d->width || image.height != d->height || image.bitDepth != d->bitDepth ||
      image.colorType != d->colorType || image.interlace != d->interlace) {
    result.problem = Describe(*d, "libpng read another header", "");
    return result;
  }
  const DWORD kDefault = 0xFFFFFFFFu;
  ::testing::AssertionResult section = pngtest::SectionMatches(d, image, kDefault);
  // The record's error is read right after the helper, before another call on the record can
  // change it. Running out of memory skips this check, not the ones after it.
  if (!section && !OutOfResources(*d)) {
    result.problem = Describe(*d, "section in the default format", section.message());
    return result;
  }
  ::testing::AssertionResult device = pngtest::DeviceBitmapMatches(d, image, kDefault);
  if (!device && !OutOfResources(*d)) {
    result.problem = Describe(*d, "device bitmap in the default format", device.message());
    return result;
  }
  // Each format must match here, and a failure for lack of memory is not excused as it is for the
  // bitmaps.
  for (uint32_t format : pngtest::FormatsOfPair(d->colorType, d->bitDepth)) {
    ::testing::AssertionResult rows = pngtest::ReconstructMatches(d, image, format);
    if (!rows) {
      result.problem = Describe(*d, "reconstruction", rows.message());
      return result;
    }
  }
  return result;
}

DifferentialResult RunDifferential(const uint8_t *data, size_t size) {
  DifferentialResult result;
  PlatformSetAllocationLimit(kFuzzAllocationLimit);
  HMODULE module = PlatformCreateModule();
  PlatformAddResource(module, RT_RCDATA, MAKEINTRESOURCEA(kResourceId), 0, data, size);
  PngDecoder d;
  PngInit(&d);
  // Input that does not attach is no difference: the result stays empty with `compared` false.
  if (PngAttachResource(&d, module, MAKEINTRESOURCEA(kResourceId))) {
    InflateReport report;
    const DWORD decoded = PngDecodeReport(&d, &report);
    result.problem = CompareInflateWithZlib(d, decoded, report);
    // Where the inflater never ran there is no run to hold against the reference.
    if (result.problem.empty() && report.fault != INFLATE_FAULT_NOT_RUN)
      result.problem = CompareFormsWithReference(d);
    // This replaces the whole result, which loses nothing because the problem is known to be empty
    // here.
    if (result.problem.empty() && decoded) result = CompareWithLibpng(&d);
  }
  // Reached on every path, also after a failed attach. The result holds only a flag and a string,
  // so it outlives the record and the module.
  PngRelease(&d);
  PlatformFreeModule(module);
  PlatformSetAllocationLimit(0);
  return result;
}

#endif
