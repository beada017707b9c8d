// The heap blocks behind SavedText and SavedArray. A block comes from the general
// heap or from a SavedBlockPool, which carves the blocks of one parse out of large
// chunks: a tree's blocks then cost a pointer bump each instead of a malloc, and
// giving one back a count down instead of a free. A chunk lives as long as any of
// its blocks, so a block still belongs to its value alone: it may outlive the pool,
// move to another tree or be given back on another thread.
//
// A pool's chunks double, from the size the whole tree is expected to take
// (at least 64 KiB, so that a small file's tree stays small) up to 2 MiB. They
// come from the heap, or from the pages the host gives them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>

namespace quillmark {

// Where the pools' chunks come from, set before the first parse; a chunk goes
// back where it came from. The host maps pages of their own for them
// (platform/linux/chunk_pages.hpp), so that a large tree's 2 MiB chunks can be huge pages.
struct SavedChunkPages {
  void* (*map)(std::size_t bytes);  // aligned to 8 at least; throws std::bad_alloc
  void (*unmap)(void* chunk, std::size_t bytes) noexcept;
  // Gives back what it can of the unused end of a chunk the pool has left.
  void (*trim)(void* from, std::size_t bytes) noexcept;
};
// Gives the pages set before.
SavedChunkPages setSavedChunkPages(SavedChunkPages pages);

class SavedBlockPool {
 public:
  // For a tree of about `expectedBytes`.
  explicit SavedBlockPool(std::size_t expectedBytes)
      : nextChunkBytes_(std::clamp(std::bit_ceil(expectedBytes), kSmallestChunkBytes, kLargestChunkBytes)) {}
  SavedBlockPool(const SavedBlockPool&) = delete;
  SavedBlockPool& operator=(const SavedBlockPool&) = delete;
  ~SavedBlockPool();

 private:
  struct Chunk;
  friend void* allocateSavedBlock(std::size_t bytes, SavedBlockPool* pool);
  friend void releaseSavedBlock(void* block) noexcept;

  // Most blocks fit into the current chunk: a pointer bump, inline.
  void* allocate(std::size_t bytes) {
    const std::size_t need = sizeof(void*) + ((bytes + 7) & ~std::size_t{7});
    if (need > kLargestCarved || need > static_cast<std::size_t>(end_ - next_)) return allocateElsewhere(bytes);
    auto* prefix = reinterpret_cast<Chunk**>(next_);
    *prefix = chunk_;
    next_ += need;
    ++carved_;
    return prefix + 1;
  }
  void* allocateElsewhere(std::size_t bytes);
  void leaveChunk() noexcept;

  static constexpr std::size_t kSmallestChunkBytes = 64 * 1024;
  static constexpr std::size_t kLargestChunkBytes = 2 * 1024 * 1024;
  // Larger blocks (a long list, a long text) go to the heap: they would leave too
  // much of a chunk unused.
  static constexpr std::size_t kLargestCarved = kLargestChunkBytes / 16;

  std::size_t nextChunkBytes_;
  Chunk* chunk_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t carved_ = 0;  // blocks taken from the current chunk
};

void* heapSavedBlock(std::size_t bytes);

// A block of `bytes` bytes aligned to 8, from the pool or, without one, the heap.
inline void* allocateSavedBlock(std::size_t bytes, SavedBlockPool* pool = nullptr) {
  return pool ? pool->allocate(bytes) : heapSavedBlock(bytes);
}
void releaseSavedBlock(void* block) noexcept;

}  // namespace quillmark
