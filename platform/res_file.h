// Reading a compiled resource file (.res), the output of the resource
// compiler for a script, so that the native build serves a module's
// resources from the very script the DLL is built from.
#ifndef PLATFORM_RES_FILE_H
#define PLATFORM_RES_FILE_H

#include "platform/pe_image.h"

// True when `bytes` start like a .res file (the empty leading entry).
bool LooksLikeResFile(const uint8_t *bytes, size_t size);

// The resources of a .res file, in file order; dataOffset is the offset of
// each one's data in `bytes`, codePage 0. False when the file is damaged
// or holds more than kPeMaxResources, with `damage` saying where and how.
// `steps`, when given, gets the reader's own count of its work.
bool ParseResFile(const uint8_t *bytes, size_t size, std::vector<PeResource> &resources, std::string &damage,
                  uint64_t *steps = nullptr);

#endif  // PLATFORM_RES_FILE_H
