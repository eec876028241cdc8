// Full decodes and inflate alone, ours beside libpng, libspng, stb_image,
// zlib and libdeflate, with a table of ratios after Google Benchmark's own
// output.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/contenders.h"

namespace {

// These names do three jobs: FindContender looks them up, main puts them last in a benchmark's
// name, and PrintSummary spells them again to find the times. A renamed entry has to change in all
// three places, or its column prints as 0.00.
const char *const kDecoders[] = {"ours", "libpng", "spng", "stb"};
const char *const kInflaters[] = {"inflate-ours", "zlib", "libdeflate"};

// Every peer must give ours' pixels, or the timings compare different work.
bool CrossCheck() {
  // A failure or mismatch clears this but doesn't stop the loops, so one run reports every image
  // and peer that disagrees.
  bool ok = true;
  for (const BenchImage &image : BenchImages()) {
    DibBuffer ours;
    if (!DecodeOurs(image, &ours)) {
      fprintf(stderr, "bench: ours failed on %s\n", image.name.c_str());
      ok = false;
      continue;
    }
    for (const char *peer : {"libpng", "spng", "stb"}) {
      // A fresh, zeroed buffer for each peer, so rows left by one can't pass for another's. `raw`
      // stays empty because the full decoders ignore it.
      DibBuffer theirs = MakeDibBuffer(image);
      std::vector<uint8_t> raw;
      if (!FindContender(peer)(image, &theirs, &raw)) {
        fprintf(stderr, "bench: %s failed on %s\n", peer, image.name.c_str());
        ok = false;
        continue;
      }
      // Only the pixel bytes are compared, not the padding that fills a row up to its stride. Each
      // side is indexed by its own stride, since ours comes from the bitmap itself.
      const uint32_t rowBytes = image.width * image.channels;
      for (uint32_t y = 0; y < image.height; ++y) {
        if (memcmp(&ours.pixels[size_t(y) * ours.stride], &theirs.pixels[size_t(y) * theirs.stride],
                   rowBytes) != 0) {
          fprintf(stderr, "bench: %s differs from ours on %s, row %u\n", peer, image.name.c_str(), y);
          ok = false;
          // The first differing row is enough to report; the next peer is still checked.
          break;
        }
      }
    }
  }
  return ok;
}

// Both buffers are made before the timed loop, so their allocation costs no contender time. One
// signature serves full decodes and inflate alone, each using the buffer it needs.
void RunContender(benchmark::State &state, const BenchImage *image, ContenderRun run) {
  DibBuffer dib = MakeDibBuffer(*image);
  std::vector<uint8_t> raw(image->rawSize);
  for (auto _ : state) {
    if (!run(*image, &dib, &raw)) {
      // An errored run is skipped by RecordingReporter, so the summary treats it as having no
      // time.
      state.SkipWithError("decode failed");
      break;
    }
    // Nothing reads the pixels afterwards; these two calls keep the compiler from dropping the
    // writes as dead.
    benchmark::DoNotOptimize(dib.pixels.data());
    benchmark::ClobberMemory();
  }
  // The value is the pixels of one iteration; the flag multiplies it by the iteration count and
  // divides by the time. A 1024 x 1024 image counts 1,048,576 pixels per decode.
  state.counters["Mpix/s"] = benchmark::Counter(double(image->width) * image->height,
                                                benchmark::Counter::kIsIterationInvariantRate,
                                                benchmark::Counter::kIs1000);
}

// Keeps Google Benchmark's console output and remembers each run's time:
// the median when repetitions were asked for, else the single run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the registered name, such as "decode/photo/ours", which Lookup must be given exactly.
  std::map<std::string, double> microseconds;

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      // function_name leaves out suffixes such as the repetition count, so the key stays the name
      // main registered.
      const std::string name = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // Once a median is stored, a later single run can't replace it. Without a median, each
      // repetition overwrites the one before and the last stays.
      if (!median && medians_.count(name)) continue;
      if (median) medians_[name] = true;
      // Stored in one unit whatever the benchmark reported in: 2.5 ms becomes 2.5 * 1e3 = 2500 us.
      microseconds[name] = run.GetAdjustedRealTime() * ToMicroseconds(run.time_unit);
    }
  }

 private:
  std::map<std::string, bool> medians_;
  static double ToMicroseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-3;
      case benchmark::kMicrosecond: return 1.0;
      case benchmark::kMillisecond: return 1e3;
      default: return 1e6;
    }
  }
};

// 0 stands for "not measured", as when a filter left the benchmark out or it failed; PrintSummary
// tests for it.
double Lookup(const RecordingReporter &r, const std::string &name) {
  auto it = r.microseconds.find(name);
  return it == r.microseconds.end() ? 0.0 : it->second;
}

void PrintSummary(const RecordingReporter &r) {
  printf("\nFull decode to a top-down BGR(A) DIB: time in us, and each peer's time / ours\n");
  printf("%-12s %10s %10s %7s %10s %7s %10s %7s   %s\n", "image", "ours", "libpng", "x", "spng",
         "x", "stb", "x", "ours/fastest");
  for (const BenchImage &image : BenchImages()) {
    const double ours = Lookup(r, "decode/" + image.name + "/ours");
    // Without our time there is nothing to divide by, so the row is left out.
    if (ours == 0) continue;
    printf("%-12s %10.2f", image.name.c_str(), ours);
    double fastest = 0;
    for (const char *peer : {"libpng", "spng", "stb"}) {
      const double t = Lookup(r, "decode/" + image.name + "/" + peer);
      printf(" %10.2f %6.2fx", t, t / ours);
      // Unmeasured peers are 0 and must not win as the fastest. With ours at 200 us and peers at
      // 300, 250 and 400, fastest ends as 250 and the last column is 200 / 250 = 0.80; below 1
      // means ours leads.
      if (t > 0 && (fastest == 0 || t < fastest)) fastest = t;
    }
    printf("   %.2f\n", fastest > 0 ? ours / fastest : 0.0);
  }
  printf("\nInflate alone (raw, filtered rows): time in us, and each peer's time / ours\n");
  printf("%-12s %10s %10s %7s %10s %7s\n", "image", "ours", "zlib", "x", "libdeflate", "x");
  for (const BenchImage &image : BenchImages()) {
    const double ours = Lookup(r, "inflate/" + image.name + "/inflate-ours");
    if (ours == 0) continue;
    const double z = Lookup(r, "inflate/" + image.name + "/zlib");
    const double d = Lookup(r, "inflate/" + image.name + "/libdeflate");
    printf("%-12s %10.2f %10.2f %6.2fx %10.2f %6.2fx\n", image.name.c_str(), ours, z, z / ours, d,
           d / ours);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (!CrossCheck()) return 1;
  // The benchmarks keep the address of each image. That holds because BenchImages returns a
  // reference to a static vector that is not changed once built.
  for (const BenchImage &image : BenchImages()) {
    for (const char *decoder : kDecoders)
      benchmark::RegisterBenchmark(("decode/" + image.name + "/" + decoder).c_str(), RunContender,
                                   &image, FindContender(decoder))
          ->Unit(benchmark::kMicrosecond);
    for (const char *inflater : kInflaters)
      benchmark::RegisterBenchmark(("inflate/" + image.name + "/" + inflater).c_str(),
                                   RunContender, &image, FindContender(inflater))
          ->Unit(benchmark::kMicrosecond);
  }
  // Parses the library's own flags and removes them from argv, so what remains is reported as
  // unrecognized.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
