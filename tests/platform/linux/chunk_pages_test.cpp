// The host's pages for the reader's chunks: chunks of every size are writable,
// the largest aligned for huge pages, and a chunk stays mapped while a value
// taken out of the tree still holds a block of it.
#include "platform/linux/chunk_pages.hpp"

#include "ui/savedvars/reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace quillmark {
namespace {

TEST(ChunkPages, ChunksAreWritableAndTheLargestAlignedToTheirSize) {
  const SavedChunkPages pages = chunkPages();
  for (std::size_t bytes : {std::size_t{64} << 10, std::size_t{1} << 20, std::size_t{2} << 20}) {
    void* chunk = pages.map(bytes);
    std::memset(chunk, 0x5A, bytes);
    if (bytes == std::size_t{2} << 20) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chunk) % bytes, 0u);
    pages.unmap(chunk, bytes);
  }
}

TEST(ChunkPages, TrimmingGivesBackTheWholePagesOfAChunksEndAndKeepsWhatLiesBefore) {
  const SavedChunkPages pages = chunkPages();
  constexpr std::size_t kBytes = std::size_t{2} << 20;
  auto* chunk = static_cast<unsigned char*>(pages.map(kBytes));
  std::memset(chunk, 0x5A, kBytes);
  constexpr std::size_t kUsed = 100000;  // not on a page's bound
  pages.trim(chunk + kUsed, kBytes - kUsed);
  EXPECT_EQ(chunk[kUsed - 1], 0x5A);
  EXPECT_EQ(chunk[kUsed], 0x5A);  // in the page that holds the last used byte
  EXPECT_EQ(chunk[kBytes / 2], 0);
  EXPECT_EQ(chunk[kBytes - 1], 0);
  pages.unmap(chunk, kBytes);
}

TEST(ChunkPages, ATreeOnThesePagesReadsAsOnTheHeapAndItsValuesOutliveIt) {
  std::string lua = "Records = {\n";
  for (int i = 0; i < 40000; ++i) {
    lua += "  { [\"note\"] = \"record " + std::to_string(i) + " with a text beyond the inline room\" },\n";
  }
  lua += "}\n";
  const RootMap onTheHeap = parseSavedVariables(lua);

  const SavedChunkPages heap = setSavedChunkPages(chunkPages());
  SavedValue first;
  SavedValue last;
  {
    RootMap roots = parseSavedVariables(lua);
    EXPECT_EQ(roots, onTheHeap);
    SavedList& records = roots[0].second.asList();
    first = std::move(records.front());
    last = std::move(records.back());
  }
  setSavedChunkPages(heap);
  EXPECT_EQ(first, onTheHeap[0].second.asList().front());
  EXPECT_EQ(last, onTheHeap[0].second.asList().back());
}

}  // namespace
}  // namespace quillmark
