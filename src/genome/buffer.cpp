/*
 * Keeps released storage in a fixed pool, hands back a kept block of exactly the requested size,
 * and frees whatever the pool cannot hold to the heap.
 */
#include "genome/buffer.hpp"

namespace gep::genome {

StorageRecycler::~StorageRecycler() {
  for (std::size_t index = 0; index < blockCount_; ++index)
    ::operator delete(blocks_[index].storage);
}

void* StorageRecycler::Take(std::size_t bytes) {
  for (std::size_t index = 0; index < blockCount_; ++index) {
    if (blocks_[index].bytes != bytes) continue;
    void* const storage = blocks_[index].storage;
    // The last kept block fills the taken slot, so the kept blocks stay packed from index zero;
    // their order is not kept.
    blocks_[index] = blocks_[--blockCount_];
    return storage;
  }
  return ::operator new(bytes, std::nothrow);
}

void StorageRecycler::Give(void* storage, std::size_t bytes) {
  if (blockCount_ == kMaxBlocks) {
    ::operator delete(storage);
    return;
  }
  blocks_[blockCount_++] = Block{storage, bytes};
}

}  // namespace gep::genome
