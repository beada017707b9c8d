#include "ui/savedvars/saved_block.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace quillmark {

// Each block is preceded by the chunk it was carved from, or null for a block of
// its own from the heap.
struct SavedBlockPool::Chunk {
  // While the pool carves from the chunk, a bias that no count of blocks given
  // back can reach stands for the blocks still to come; leaving the chunk swaps
  // it for the number carved, so the count reaches zero with the last block.
  static constexpr std::int64_t kOpen = std::int64_t{1} << 40;
  std::atomic<std::int64_t> held{kOpen};
  std::size_t bytes;  // this header included
  SavedChunkPages pages;  // where it came from

  Chunk(std::size_t size, SavedChunkPages from) : bytes(size), pages(from) {}

  void drop(std::int64_t count) noexcept {
    if (held.fetch_sub(count, std::memory_order_acq_rel) == count) {
      const std::size_t size = bytes;
      auto* unmap = pages.unmap;
      this->~Chunk();
      unmap(this, size);
    }
  }
};

namespace {

constexpr std::size_t kPrefix = sizeof(void*);

SavedChunkPages chunkPages{
    [](std::size_t bytes) { return ::operator new(bytes); },
    [](void* chunk, std::size_t) noexcept { ::operator delete(chunk); },
    [](void*, std::size_t) noexcept {},
};

}  // namespace

SavedChunkPages setSavedChunkPages(SavedChunkPages pages) { return std::exchange(chunkPages, pages); }

void* heapSavedBlock(std::size_t bytes) {
  auto* prefix = static_cast<void**>(::operator new(kPrefix + bytes));
  *prefix = nullptr;
  return prefix + 1;
}

SavedBlockPool::~SavedBlockPool() { leaveChunk(); }

// The chunk's unused end goes back before its blocks may take the chunk along.
void SavedBlockPool::leaveChunk() noexcept {
  if (!chunk_) return;
  chunk_->pages.trim(next_, static_cast<std::size_t>(end_ - next_));
  chunk_->drop(Chunk::kOpen - static_cast<std::int64_t>(carved_));
  chunk_ = nullptr;
  carved_ = 0;
}

// A block too large to carve, or the first of a fresh chunk.
void* SavedBlockPool::allocateElsewhere(std::size_t bytes) {
  if (kPrefix + ((bytes + 7) & ~std::size_t{7}) > kLargestCarved) return heapSavedBlock(bytes);
  const std::size_t size = nextChunkBytes_;
  void* memory = chunkPages.map(size);
  nextChunkBytes_ = std::min(2 * size, kLargestChunkBytes);
  leaveChunk();
  chunk_ = new (memory) Chunk(size, chunkPages);
  next_ = static_cast<char*>(memory) + ((sizeof(Chunk) + 7) & ~std::size_t{7});
  end_ = static_cast<char*>(memory) + size;
  return allocate(bytes);
}

void releaseSavedBlock(void* block) noexcept {
  void** prefix = static_cast<void**>(block) - 1;
  if (*prefix) {
    static_cast<SavedBlockPool::Chunk*>(*prefix)->drop(1);
  } else {
    ::operator delete(prefix);
  }
}

}  // namespace quillmark
