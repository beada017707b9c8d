#include "platform/linux/chunk_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace quillmark {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

void* mapPages(std::size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return mapped;
}

// A huge page more than the size mapped, and what lies outside the aligned part
// unmapped again.
void* mapHugePages(std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(mapPages(bytes + kHugePage));
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(reinterpret_cast<void*>(start), aligned - start);
  munmap(reinterpret_cast<void*>(aligned + bytes), start + kHugePage - aligned);
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

// The whole pages of an unused end: a huge page that holds blocks keeps only the
// small pages they touch.
void trimPages(void* from, std::size_t bytes) noexcept {
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace

SavedChunkPages chunkPages() {
  return {
      [](std::size_t bytes) { return bytes % kHugePage == 0 ? mapHugePages(bytes) : mapPages(bytes); },
      [](void* chunk, std::size_t bytes) noexcept { munmap(chunk, bytes); },
      trimPages,
  };
}

}  // namespace quillmark
