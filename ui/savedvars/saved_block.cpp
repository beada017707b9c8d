#include "ui/savedvars/saved_block.hpp"

#include <atomic>
#include <cstdint>
#include <new>

namespace quillmark {

// Each block is preceded by the chunk it was carved from, or null for a block of
// its own from the heap.
struct SavedBlockPool::Chunk {
  // While the pool carves from the chunk, a bias that no count of blocks given
  // back can reach stands for the blocks still to come; leaving the chunk swaps
  // it for the number carved, so the count reaches zero with the last block.
  static constexpr std::int64_t kOpen = std::int64_t{1} << 40;
  std::atomic<std::int64_t> held{kOpen};

  void drop(std::int64_t count) noexcept {
    if (held.fetch_sub(count, std::memory_order_acq_rel) == count) {
      this->~Chunk();
      ::operator delete(this);
    }
  }
};

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
// Larger blocks (a long list, a long text) go to the heap: they would leave too
// much of a chunk unused.
constexpr std::size_t kLargestCarved = kChunkBytes / 16;
constexpr std::size_t kPrefix = sizeof(void*);

void* heapBlock(std::size_t bytes) {
  auto* prefix = static_cast<void**>(::operator new(kPrefix + bytes));
  *prefix = nullptr;
  return prefix + 1;
}

}  // namespace

SavedBlockPool::~SavedBlockPool() { leaveChunk(); }

void SavedBlockPool::leaveChunk() noexcept {
  if (!chunk_) return;
  chunk_->drop(Chunk::kOpen - static_cast<std::int64_t>(carved_));
  chunk_ = nullptr;
  carved_ = 0;
}

void* SavedBlockPool::allocate(std::size_t bytes) {
  std::size_t need = kPrefix + ((bytes + 7) & ~std::size_t{7});
  if (need > kLargestCarved) return heapBlock(bytes);
  if (static_cast<std::size_t>(end_ - next_) < need) {
    leaveChunk();
    char* memory = static_cast<char*>(::operator new(kChunkBytes));
    chunk_ = new (memory) Chunk;
    next_ = memory + ((sizeof(Chunk) + 7) & ~std::size_t{7});
    end_ = memory + kChunkBytes;
  }
  auto* prefix = reinterpret_cast<Chunk**>(next_);
  *prefix = chunk_;
  next_ += need;
  ++carved_;
  return prefix + 1;
}

void* allocateSavedBlock(std::size_t bytes, SavedBlockPool* pool) {
  return pool ? pool->allocate(bytes) : heapBlock(bytes);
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
