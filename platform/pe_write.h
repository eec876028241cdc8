// Writing PE images: the checksum, the code page of every resource, and a
// resource section written anew. Shared by the post-link step and by
// skintool pack, so that every image we write has a header that agrees
// with its contents. Pure byte work over a file's bytes, for any OS.
#ifndef PLATFORM_PE_WRITE_H
#define PLATFORM_PE_WRITE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe_image.h"

// The PE checksum of an image: 16-bit one's-complement-style sum of the
// file with the CheckSum field taken as zero, plus the file's length.
// `checksumOffset` is the file offset of the CheckSum field.
uint32_t PeComputeChecksum(const uint8_t *bytes, size_t size, size_t checksumOffset);
// The checksum `bytes` should carry; 0 when they are no PE image.
uint32_t PeExpectedChecksum(const std::vector<uint8_t> &bytes);
// Recomputes and stores the checksum; false when `bytes` are no PE image.
bool PeStoreChecksum(std::vector<uint8_t> &bytes);

// Writes `codePage` into every resource data entry, then the checksum;
// false with `bytes` as they were when the image is damaged, its data
// entries lying over its tables included. `fault`, when given, gets the
// rule the image breaks: the reader's, or kResourceDirectory for entries
// over the tables; kNone for a refusal of another cause.
bool PeSetResourceCodePage(std::vector<uint8_t> &bytes, uint32_t codePage, std::string &error,
                           PeFault *fault = nullptr);

struct PeResourceData {
  ResourceKey type, name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  std::vector<uint8_t> data;
};

// `templateBytes` with its resource section replaced by one holding
// `resources` (each pair of type and name once per language). Code,
// exports and imports keep their bytes; only a relocation section may
// follow the resource section, and it moves with it. Section sizes,
// SizeOfImage, SizeOfInitializedData, the resource directory entry and the
// checksum are written to match; a symbol table after the sections is
// dropped. False with `error` set when the template cannot take it.
bool PeReplaceResources(const std::vector<uint8_t> &templateBytes,
                        const std::vector<PeResourceData> &resources, std::vector<uint8_t> &out,
                        std::string &error);

#endif  // PLATFORM_PE_WRITE_H
