// A parse carves its tree's blocks out of shared chunks; each block must still
// belong to its value alone. The sanitizer build turns a block used after its
// chunk went, or a chunk never given back, into a failure.
#include "ui/savedvars/reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

// Many tables and long texts, so the tree spans several chunks.
std::string manyRecords(int count) {
  std::string lua = "Records = {\n";
  for (int i = 0; i < count; ++i) {
    lua += "  { [\"note\"] = \"record " + std::to_string(i) + " with a text beyond the inline room\", [\"n\"] = " +
           std::to_string(i) + " },\n";
  }
  return lua + "}\n";
}

SavedValue expectedRecord(int i) {
  return SavedMap{{"note", "record " + std::to_string(i) + " with a text beyond the inline room"}, {"n", i}};
}

TEST(SavedBlocks, ValuesTakenFromATreeOutliveItAndMayGoOnAnotherThread) {
  constexpr int kRecords = 20000;
  std::vector<SavedValue> taken;
  {
    RootMap roots = parseSavedVariables(manyRecords(kRecords));
    SavedList& records = roots[0].second.asList();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));
    for (int i = 0; i < kRecords; i += 2) taken.push_back(std::move(records[static_cast<std::size_t>(i)]));
    std::thread elsewhere([&records] { records = SavedList(); });  // the other half goes there
    elsewhere.join();
  }
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kRecords / 2));
  for (int i = 0; i < kRecords; i += 2) EXPECT_EQ(taken[static_cast<std::size_t>(i / 2)], expectedRecord(i));

  // A copy owns blocks of its own; a value keeps its blocks when it moves.
  SavedValue copy = taken.back();
  SavedValue moved = std::move(taken.front());
  taken.clear();
  EXPECT_EQ(copy, expectedRecord(kRecords - 2));
  EXPECT_EQ(moved, expectedRecord(0));
}

}  // namespace
}  // namespace quillmark
