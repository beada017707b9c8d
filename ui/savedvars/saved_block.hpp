// The heap blocks behind SavedText and SavedArray. A block comes from the general
// heap or from a SavedBlockPool, which carves the blocks of one parse out of large
// chunks: a tree's blocks then cost a pointer bump each instead of a malloc, and
// giving one back a count down instead of a free. A chunk lives as long as any of
// its blocks, so a block still belongs to its value alone: it may outlive the pool,
// move to another tree or be given back on another thread.
#pragma once

#include <cstddef>

namespace quillmark {

class SavedBlockPool {
 public:
  SavedBlockPool() = default;
  SavedBlockPool(const SavedBlockPool&) = delete;
  SavedBlockPool& operator=(const SavedBlockPool&) = delete;
  ~SavedBlockPool();

 private:
  struct Chunk;
  friend void* allocateSavedBlock(std::size_t bytes, SavedBlockPool* pool);
  friend void releaseSavedBlock(void* block) noexcept;

  void* allocate(std::size_t bytes);
  void leaveChunk() noexcept;

  Chunk* chunk_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t carved_ = 0;  // blocks taken from the current chunk
};

// A block of `bytes` bytes aligned to 8, from the pool or, without one, the heap.
void* allocateSavedBlock(std::size_t bytes, SavedBlockPool* pool = nullptr);
void releaseSavedBlock(void* block) noexcept;

}  // namespace quillmark
