#include "fuzz/library_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "tools/skinkit/library.h"

namespace {

// Removed with what it holds when the process exits normally, as libFuzzer
// does after -max_total_time or -runs and after the inputs named on its
// command line. A crash or a timeout leaves it, so fuzz/run.sh gives the
// targets a TMPDIR of its own and removes that.
struct OwnedFolder {
  std::string path;
  ~OwnedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string &ScratchFolder() {
  static const OwnedFolder folder{[] {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brevane-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) Finding("cannot make a scratch folder");
    return pattern;
  }()};
  return folder.path;
}

void Finding(const std::string &what) {
  fprintf(stderr, "library fuzz: %s\n", what.c_str());
  abort();
}

int RunQuietly(int (*command)(int, char **), std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  fflush(stdout);
  // Once: the commands print to stdout, which libFuzzer does not use.
  static FILE *quiet = freopen("/dev/null", "w", stdout);
  (void)quiet;
  int status = command(int(argv.size()), argv.data());
  if (status < 0 || status > 2) Finding("exit status " + std::to_string(status));
  return status;
}

std::string WrittenLibraryProblem(const std::vector<uint8_t> &bytes, const std::vector<PeResourceData> &expected) {
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  if (!image.valid) return "a written library does not parse: " + image.error;
  if (image.checksum != PeExpectedChecksum(bytes)) return "a written library's checksum is stale";
  if (image.resources.size() != expected.size())
    return "a written library holds " + std::to_string(image.resources.size()) + " resources, not " +
           std::to_string(expected.size());
  for (const PeResourceData &want : expected) {
    bool found = false;
    for (const PeResource &got : image.resources)
      if (got.type == want.type && got.name == want.name && got.language == want.language) {
        found = got.codePage == want.codePage && got.size == want.data.size() &&
                std::equal(want.data.begin(), want.data.end(), bytes.begin() + long(got.dataOffset));
        break;
      }
    if (!found) return "a written library lost " + want.type.ToString() + " " + want.name.ToString();
  }
  return "";
}

namespace {

// Named and numbered types and names, two languages of one, an empty one.
const std::vector<PeResourceData> &FixedSet() {
  static const std::vector<PeResourceData> set = {
      {IdKey(10), IdKey(25000), 0, 1252, {0x89, 'P', 'N', 'G'}},
      {NameKey("DORV_DIM"), IdKey(25010), 0, 1252, std::vector<uint8_t>(16, 3)},
      {NameKey("DORV_DIM"), IdKey(25010), 1033, 1252, std::vector<uint8_t>(5, 4)},
      {IdKey(2), NameKey("PICTURE"), 0, 0, {}},
  };
  return set;
}

}  // namespace

std::string WriterProblem(const std::vector<uint8_t> &bytes) {
  PeImage image = ParsePeImage(bytes.data(), bytes.size());
  // Every refusal names the rule it is for, and only a refusal does.
  if (image.valid != (image.fault == PeFault::kNone))
    return image.valid ? "a library read with a fault" : "a refusal without its fault: " + image.error;
  std::vector<uint8_t> out;
  std::string error;
  if (PeReplaceResources(bytes, FixedSet(), out, error)) {
    std::string problem = WrittenLibraryProblem(out, FixedSet());
    if (!problem.empty()) return problem;
  } else if (!out.empty()) {
    return "the writer refused (" + error + ") but left bytes behind";
  }

  std::vector<uint8_t> recoded = bytes;
  PeFault refusal = PeFault::kNone;
  if (PeSetResourceCodePage(recoded, 437, error, &refusal)) {
    if (recoded.size() != bytes.size()) return "the code page step changed the size";
    PeImage again = ParsePeImage(recoded.data(), recoded.size());
    if (!again.valid || again.resources.size() != image.resources.size())
      return "the code page step broke the directory";
    for (const PeResource &r : again.resources)
      if (r.codePage != 437) return "a code page was left as it was";
    if (again.checksum != PeExpectedChecksum(recoded)) return "the code page step left a stale checksum";
  } else if (image.valid && refusal != PeFault::kResourceDirectory) {
    // A directory the reader takes is refused only for data entries lying
    // over its tables, which the write would change.
    return "the code page step refused a library that parses: " + error;
  } else if (recoded != bytes) {
    return "the code page step refused but changed the bytes";
  }
  return "";
}
