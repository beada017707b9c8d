#include "ui/savedvars/delta_hashes.hpp"

#include "ui/savedvars/canonical_json.hpp"
#include "ui/text/coding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

// Digests computed outside the program from the literal canonical texts.
TEST(DeltaHashes, HashTheCanonicalText) {
  EXPECT_EQ(valueHash(12), "6b51d431df5d7f14");                 // "12"
  EXPECT_EQ(valueHash(SavedList{10, 20}), "28c5e638bdf2b3cd");  // "[10,20]"
  EXPECT_EQ(valueHash(SavedMap{{"b", 1}, {"a", 2}}), valueHash(SavedMap{{"a", 2}, {"b", 1}}));
  EXPECT_EQ(contentHash(RootMap{{"QuillmarkDB", SavedMap{{"seen", SavedList{3, 4, 5, 6, 7, 8}},
                                                         {"pos", SavedList{10, 25}},
                                                         {"level", 12}}}}),
            "73daf9a68e80ac272733e490ce812c77793b1dd398502a73c08d954ae384795b");
}

TEST(DeltaHashes, TailHashJoinsTheValueHashesWithCommas) {
  std::vector<std::string> hashes{valueHash(3), valueHash(4), valueHash(5), valueHash(6)};
  // The short hash of "4e07…db8b,4b22…1fc6,ef2d…942b,e7f6…8db7".
  EXPECT_EQ(tailHash(hashes), "ee7c9b3a2ffd33e7");
  EXPECT_EQ(tailHash(std::span(hashes).first(1)), shortHash(hashes[0]));
}

// A value far larger than the chunks handed to the hasher, with maps to sort at
// several depths on either side of each chunk boundary.
TEST(DeltaHashes, LargeValuesHashLikeTheirWholeText) {
  SavedMap big;
  for (int i = 0; i < 3000; ++i) {
    SavedMap record{{"zone", "Elwynn Forest \"east\"\n"}, {"at", 1.7e9 + i * 0.25}, {"id", i}};
    record.emplace_back("items", SavedList{SavedMap{{"q", i % 5}, {"n", "Linen Cloth"}}, i});
    big.emplace_back("k" + std::to_string(i * 7919 % 3001), std::move(record));
  }
  RootMap roots{{"QuillmarkDB", big},
                {"Another", SavedList{big.front().second, big.back().second}}};
  std::string text = canonicalJson(roots);
  ASSERT_GT(text.size(), 4u * 64 * 1024);
  EXPECT_EQ(contentHash(roots), sha256Hex(text));
  EXPECT_EQ(valueHash(big), shortHash(canonicalJson(SavedValue(big))));
}

}  // namespace
}  // namespace quillmark
