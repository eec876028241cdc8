// The input blocks of the studio module: memory the page asks for, fills
// and passes as (pointer, length), owned here until a call takes it or the
// page lets it go. No pointer into the module outlives a call on the
// page's side.
#ifndef TOOLS_STUDIO_STUDIO_BLOCKS_H
#define TOOLS_STUDIO_STUDIO_BLOCKS_H

#include <cstdint>
#include <string>
#include <vector>

// A block of `size` bytes; null when there is no room for it and for the
// work margin beyond it.
uint8_t *AllocBlock(uint32_t size);
void FreeBlock(const uint8_t *block);
void FreeAllBlocks();

// The block at `pointer`, taken over, cut to `size`; empty for a null
// pointer or one that AllocBlock did not give.
std::vector<uint8_t> Take(const uint8_t *pointer, uint32_t size);
std::string TakeText(const uint8_t *pointer, uint32_t size);
bool Given(const uint8_t *pointer);

#endif  // TOOLS_STUDIO_STUDIO_BLOCKS_H
