// Writes small handmade PE images into a directory, seeds for the PE and
// pack fuzz targets beside the built libraries: a 32-bit DLL of headers and
// a resource section alone, the same with a relocation section after it,
// and both filled by the writer with a few skin-like resources. A few KB
// each, so that a mutation costs little to run.
//
//   make_pe_seeds OUT_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pe_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000;

void Set16(Bytes &b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Set32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Headers in the first 0x200 bytes, then one file-aligned block per
// section: .rsrc, an empty resource directory, and optionally .reloc.
Bytes MinimalDll(bool withRelocations) {
  const uint16_t sections = withRelocations ? 2 : 1;
  Bytes b(kFileAlignment * (1 + sections), 0);
  b[0] = 'M', b[1] = 'Z';
  const size_t pe = 0x40, coff = pe + 4, optional = coff + 20, table = optional + 224;
  Set32(b, 0x3C, uint32_t(pe));
  Set32(b, pe, 0x00004550);
  Set16(b, coff, kPeMachineI386);
  Set16(b, coff + 2, sections);
  Set16(b, coff + 16, 224);      // SizeOfOptionalHeader: PE32 with 16 directories
  Set16(b, coff + 18, 0x2102);   // executable, 32-bit, DLL
  Set16(b, optional, 0x10B);
  Set32(b, optional + 28, 0x10000000);  // ImageBase
  Set32(b, optional + 32, kSectionAlignment);
  Set32(b, optional + 36, kFileAlignment);
  Set16(b, optional + 40, 4);  // MajorOperatingSystemVersion
  Set16(b, optional + 48, 4);  // MajorSubsystemVersion
  Set32(b, optional + 56, kSectionAlignment * (1 + sections));  // SizeOfImage
  Set32(b, optional + 60, kFileAlignment);                      // SizeOfHeaders
  Set16(b, optional + 68, 2);                                   // Windows GUI
  Set32(b, optional + 92, 16);                                  // NumberOfRvaAndSizes
  Set32(b, optional + 96 + 8 * kPeDirectoryResource, kSectionAlignment);
  Set32(b, optional + 96 + 8 * kPeDirectoryResource + 4, 16);
  const char *names[] = {".rsrc", ".reloc"};
  for (uint16_t i = 0; i < sections; ++i) {
    size_t s = table + 40 * i;
    for (size_t k = 0; names[i][k]; ++k) b[s + k] = uint8_t(names[i][k]);
    Set32(b, s + 8, i == 0 ? 16 : 8);
    Set32(b, s + 12, kSectionAlignment * (1 + i));
    Set32(b, s + 16, kFileAlignment);
    Set32(b, s + 20, kFileAlignment * (1 + i));
    Set32(b, s + 36, i == 0 ? 0x40000040 : 0x42000040);  // initialized data, read (discardable)
  }
  if (withRelocations) {
    Set32(b, optional + 96 + 8 * 5, 2 * kSectionAlignment);
    Set32(b, optional + 96 + 8 * 5 + 4, 8);
    Set32(b, 2 * kFileAlignment, 0);      // one empty block
    Set32(b, 2 * kFileAlignment + 4, 8);
  }
  PeStoreChecksum(b);
  return b;
}


// Resources of the kinds a skin holds, small: a PNG signature for an
// image, a rectangle, a count, a colour, a credit.
std::vector<PeResourceData> SkinLikeResources() {
  Bytes rect(16, 0), count(16, 0), colour = {0xFF, 0, 0xFF, 0}, credit(256, 0);
  rect[8] = 20, rect[12] = 10, count[0] = 7, credit[0] = 'A';
  return {
      {IdKey(10), IdKey(25000), 0, 1252, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
      {NameKey("DORV_DIM"), IdKey(25010), 0, 1252, rect},
      {NameKey("DORV_MARKS_COUNT"), IdKey(25018), 0, 1252, count},
      {NameKey("SKN_MASK"), IdKey(25016), 0, 1252, colour},
      {NameKey("SKN_INFO"), IdKey(25020), 1033, 1252, credit},
      {IdKey(2), IdKey(8001), 1033, 0, Bytes(40, 0)},
  };
}

bool Write(const std::string &path, const Bytes &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  bool ok = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && fclose(file) != 0) ok = false;
  if (!ok) fprintf(stderr, "make_pe_seeds: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_pe_seeds OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;
  for (bool relocations : {false, true}) {
    Bytes bare = MinimalDll(relocations), filled;
    std::string error, stem = dir + (relocations ? "/pe-reloc" : "/pe-rsrc");
    ok = Write(stem + "-empty.dll", bare) && ok;
    if (!PeReplaceResources(bare, SkinLikeResources(), filled, error)) {
      fprintf(stderr, "make_pe_seeds: %s\n", error.c_str());
      return 1;
    }
    ok = Write(stem + "-filled.dll", filled) && ok;
  }
  return ok ? 0 : 1;
}
