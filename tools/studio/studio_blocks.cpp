#include "tools/studio/studio_blocks.h"

#include <map>
#include <utility>

#include "tools/studio/studio_memory.h"

namespace {

std::map<uintptr_t, std::vector<uint8_t>> blocks;

}  // namespace

uint8_t *AllocBlock(uint32_t size) {
  // Probed with malloc first, so that a block too large for the memory
  // left is refused here rather than stopping the module.
  if (!HasRoom(size_t(size) + kWorkMargin)) return nullptr;
  std::vector<uint8_t> block(size ? size : 1);
  uint8_t *at = block.data();
  blocks[uintptr_t(at)] = std::move(block);
  return at;
}

void FreeBlock(const uint8_t *block) { blocks.erase(uintptr_t(block)); }
void FreeAllBlocks() { blocks.clear(); }

std::vector<uint8_t> Take(const uint8_t *pointer, uint32_t size) {
  auto block = blocks.find(uintptr_t(pointer));
  if (block == blocks.end()) return {};
  std::vector<uint8_t> bytes = std::move(block->second);
  blocks.erase(block);
  if (bytes.size() > size) bytes.resize(size);
  return bytes;
}

std::string TakeText(const uint8_t *pointer, uint32_t size) {
  std::vector<uint8_t> bytes = Take(pointer, size);
  return std::string(bytes.begin(), bytes.end());
}

bool Given(const uint8_t *pointer) { return blocks.count(uintptr_t(pointer)) != 0; }
