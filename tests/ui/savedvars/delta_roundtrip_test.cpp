/*
 * Property test for the whole delta path. Random stored trees stand for what is held, and
 * TreeGenerator changes them into a file. makeCursor then describes the stored trees with randomly
 * picked node shapes, after which some nodes are nulled or spoiled. buildDelta's document, applied
 * by the test applier, must reproduce the file's content hash. The fixed seed makes each round
 * reproducible, and counters check that unchanged rounds, non-zero drops, key deletions and root
 * deletions all occurred. A second test checks that the applier refuses each tampered copy of one
 * correct document with DeltaRefused.
 */
#include "tests/support/delta_applier.hpp"
#include "ui/savedvars/delta.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::applyDelta;
using testing::DeltaRefused;
using testing::makeCursor;
using testing::NodeShape;
using testing::StoredState;

// Builds stored trees and the file trees they turn into. Lists change the way
// logs do (elements leave at the front, new ones come at the end, one of the
// last four may be replaced), and every list element holds a number drawn from
// a counter, so no two elements are alike: the log search can then always find
// where the stored tail stands.
class TreeGenerator {
 public:
  // The seed fixes the whole sequence of trees, so a failing round repeats on every run.
  explicit TreeGenerator(std::uint64_t seed) : random_(seed) {}

  RootMap roots() {
    RootMap roots;
    for (std::size_t n = 1 + pick(4); n > 0; --n) addEntry(roots, 0);
    return roots;
  }

  RootMap changed(const RootMap& stored) { return changedMap(stored, 0); }

  // Beside the shape that fits, a map sometimes gets a hash node, a list a hash or kids node, and
  // a scalar a log node; shapes that do not fit a value are answered with set by diffNode.
  NodeShape shape(const SavedValue& value) {
    double r = chance();
    if (value.isMap()) return r < 0.65 ? NodeShape::kids : NodeShape::hash;
    if (value.isList()) {
      return r < 0.6 ? NodeShape::log : (r < 0.9 ? NodeShape::hash : NodeShape::kids);
    }
    return r < 0.9 ? NodeShape::hash : NodeShape::log;
  }

  // Nulls some entries and spoils some tails; the builder must then send set.
  void spoil(json& node) {
    if (node.contains("kids")) {
      for (auto& kid : node["kids"]) {
        // A null entry makes diffNode answer that key with set.
        if (chance() < 0.05) {
          kid = nullptr;
        } else {
          spoil(kid);
        }
      }
    } else if (node.contains("log") && node["log"].contains("tail")) {
      // About 4% of tails are removed and 4% emptied, and either one forces set.
      double r = chance();
      if (r < 0.04) node["log"].erase("tail");
      if (r > 0.96) node["log"]["tail"] = "";
    }
  }

  // Public because the test also uses it to null whole roots.
  double chance() { return std::uniform_real_distribution<double>(0, 1)(random_); }

 private:
  // Uniform over 0 to n - 1, so n must be at least 1; pick(1) is always 0.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  SavedValue scalar() {
    switch (pick(5)) {
      case 0:
        return SavedValue();
      case 1:
        return pick(2) == 0;
      case 2:
        return "t\"\x01\xc3\xa9" + std::to_string(serial_++);
      default:
        return static_cast<double>(serial_++) / (1 + pick(8));
    }
  }

  SavedValue value(int depth) {
    // From depth 4 on pick(1) is 0, so only scalars are made and trees stay finite; above that,
    // kinds 2 and 3 both give a map, so maps come half the time.
    std::size_t kind = pick(depth >= 4 ? 1 : 4);
    if (kind == 0) return scalar();
    if (kind == 1) {
      SavedList list;
      for (std::size_t n = pick(13); n > 0; --n) list.push_back(element(depth + 1));
      return list;
    }
    SavedMap map;
    for (std::size_t n = 1 + pick(5); n > 0; --n) addEntry(map, depth + 1);
    return map;
  }

  // A list element, unlike every other element ever made.
  SavedValue element(int depth) {
    // The counter makes id unique, and every form carries it: the bare number, a pair [id, value],
    // or a map with an "id" entry and up to two more.
    double id = static_cast<double>(serial_++);
    switch (pick(3)) {
      case 0:
        return id;
      case 1:
        return SavedList{id, value(depth + 1)};
      default: {
        SavedMap map{{"id", id}};
        for (std::size_t n = pick(3); n > 0; --n) addEntry(map, depth + 1);
        return map;
      }
    }
  }

  // One time in three the key is a fresh counter key, otherwise one of nine fixed keys; a key
  // already in the map is drawn again, which ends once a fresh counter key comes up.
  void addEntry(SavedMap& map, int depth) {
    static const char* const kKeys[] = {
        "a", "B", "_", "10", "9", "ab", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xee\x80\x80"};
    for (;;) {
      std::string key =
          pick(3) == 0 ? "k" + std::to_string(serial_++) : kKeys[pick(std::size(kKeys))];
      if (findEntry(map, key) == nullptr) {
        map.emplace_back(std::move(key), value(depth));
        return;
      }
    }
  }

  SavedValue changedValue(const SavedValue& stored, int depth) {
    // 30% stay as they are; of the rest, 10% are replaced by an empty list or a new value of any
    // kind.
    if (chance() < 0.3) return stored;
    if (chance() < 0.1) return pick(4) == 0 ? SavedValue(SavedList{}) : value(depth);
    if (stored.isMap()) return changedMap(stored.asMap(), depth);
    if (stored.isList()) return changedList(stored.asList(), depth);
    return scalar();
  }

  SavedMap changedMap(const SavedMap& stored, int depth) {
    SavedMap map;
    for (const auto& [key, value] : stored) {
      double r = chance();
      if (r < 0.15) continue;
      map.emplace_back(key, r < 0.5 ? changedValue(value, depth + 1) : value);
    }
    // Adds 1 or 2 entries 30% of the time and keeps adding while the map is empty: with n 0 and an
    // empty map one entry is added, then both conditions fail, so no changed map is empty.
    for (std::size_t n = chance() < 0.3 ? 1 + pick(2) : 0; n > 0 || map.empty();
         n = n > 0 ? n - 1 : 0) {
      addEntry(map, depth + 1);
    }
    if (chance() < 0.5) std::shuffle(map.begin(), map.end(), random_);
    return map;
  }

  SavedList changedList(const SavedList& stored, int depth) {
    SavedList list = stored;
    if (!list.empty() && chance() < 0.2) {
      // Index is size - 1 - pick(min(4, size)): for 10 elements it is 9 - pick(4), from 6 to 9.
      list[list.size() - 1 - pick(std::min<std::size_t>(4, list.size()))] = element(depth);
    }
    if (chance() < 0.7) {
      // Drops 0 to size / 2 front elements; for 7 elements pick(4) gives 0 to 3.
      list.erase(list.begin(),
                 list.begin() + static_cast<std::ptrdiff_t>(pick(list.size() / 2 + 1)));
    }
    for (std::size_t n = chance() < 0.6 ? pick(6) : 0; n > 0; --n) list.push_back(element(depth));
    return list;
  }

  std::mt19937_64 random_;
  // A single counter feeds ids, scalar numbers, texts and fresh keys.
  std::uint64_t serial_ = 0;
};

// A seeded slice of rounds, enough to reach every path the generator aims at.
TEST(DeltaRoundTrip, ApplyingTheDocumentGivesTheFileContent) {
  TreeGenerator generate(2024);
  std::size_t unchanged = 0, logsWithDrop = 0, deletions = 0, deletedRoots = 0;
  for (int round = 0; round < 150; ++round) {
    // The base is the round number, and fresh stored roots are generated each round.
    StoredState state{json{{"upload", round}}, generate.roots()};
    RootMap file = generate.changed(state.roots);
    json cursor =
        makeCursor(state, [&](const SavedValue& v, std::size_t) { return generate.shape(v); });
    for (auto& [name, root] : cursor["roots"].items()) {
      // 5% of roots become null, which buildDelta answers with set for that root.
      if (generate.chance() < 0.05) {
        root = nullptr;
      } else {
        generate.spoil(root);
      }
    }

    DeltaResult result = buildDelta(file, cursor, "account");
    json document = json::parse(result.text);
    // The document's content must be the file's hash whatever operations it carries.
    ASSERT_EQ(document["content"], contentHash(file));
    if (result.unchanged) {
      ++unchanged;
      // Unchanged is accepted only when stored and file hashes agree, and such rounds have nothing
      // to apply.
      ASSERT_EQ(contentHash(state.roots), contentHash(file)) << round;
      continue;
    }
    try {
      EXPECT_EQ(contentHash(applyDelta(state, document)), contentHash(file));
    } catch (const DeltaRefused& e) {
      FAIL() << "round " << round << ": " << e.what() << "\nstored " << canonicalJson(state.roots)
             << "\nfile   " << canonicalJson(file) << "\ncursor " << cursor.dump() << "\ndelta  "
             << result.text;
    }
    for (std::size_t at = result.text.find(R"("drop":)"); at != std::string::npos;
         at = result.text.find(R"("drop":)", at + 1)) {
      // "drop": is seven characters, so at + 7 is the count's first digit; only a count of zero
      // starts with '0'.
      logsWithDrop += result.text[at + 7] != '0';
    }
    // Counts rounds with at least one key deletion, not the deletions themselves.
    deletions += result.text.find(R"("del":)") != std::string::npos;
    deletedRoots += document.contains("delRoots");
  }
  // The generator must reach the interesting paths, or the property says little.
  EXPECT_GT(unchanged, 0u);
  EXPECT_GT(logsWithDrop, 0u);
  EXPECT_GT(deletions, 0u);
  EXPECT_GT(deletedRoots, 0u);
}

// The service refuses a document that does not fit what it holds.
TEST(DeltaApplier, RefusesADocumentThatDoesNotFitTheState) {
  // QuillmarkDB holds old, which the file lacks, and the root Other is missing from the file
  // altogether.
  StoredState state{json{{"upload", 41}},
                    {{"QuillmarkDB", SavedMap{{"pos", SavedList{10, 20}},
                                              {"seen", SavedList{1, 2, 3, 4, 5, 6}},
                                              {"level", 12},
                                              {"old", true}}},
                     {"Other", 1}}};
  RootMap file{
      {"QuillmarkDB",
       SavedMap{{"pos", SavedList{10, 25}}, {"seen", SavedList{3, 4, 5, 6, 7, 8}}, {"level", 12}}}};
  // Roots get kids nodes, lists below them log nodes, and everything else hash nodes.
  json cursor = makeCursor(state, [](const SavedValue& v, std::size_t depth) {
    return depth == 0 ? NodeShape::kids : (v.isList() ? NodeShape::log : NodeShape::hash);
  });
  const json good = json::parse(buildDelta(file, cursor, "account").text);
  // Stored seen 1..6 has tail 3,4,5,6, which in file 3..8 ends at position 4: drop 2, add 7 and 8.
  ASSERT_EQ(good["roots"]["QuillmarkDB"]["kids"]["seen"],
            json::parse(R"({"log":{"n":6,"drop":2,"add":[7,8]}})"));
  // The untouched document must apply, so each refusal below comes from its single change.
  EXPECT_EQ(contentHash(applyDelta(state, good)), contentHash(file));

  const std::pair<const char*, std::function<void(json&)>> spoils[] = {
      {"another format", [](json& d) { d["format"] = "quillmark-delta-2"; }},
      {"another version", [](json& d) { d["version"] = 2; }},
      {"another base",
       [](json& d) {
         d["base"] = {{"upload", 40}};
       }},
      {"another base content", [](json& d) { d["baseContent"] = std::string(64, '0'); }},
      {"a wrong content", [](json& d) { d["content"] = std::string(64, '0'); }},
      {"a stale log count",
       [](json& d) { d["roots"]["QuillmarkDB"]["kids"]["seen"]["log"]["n"] = 5; }},
      {"a drop beyond the log",
       [](json& d) { d["roots"]["QuillmarkDB"]["kids"]["seen"]["log"]["drop"] = 7; }},
      {"a log on a map",
       [](json& d) {
         d["roots"]["QuillmarkDB"] = {{"log", {{"n", 4}, {"drop", 0}, {"add", json::array()}}}};
       }},
      {"a kids on a key not stored",
       [](json& d) {
         d["roots"]["QuillmarkDB"]["kids"]["new"] = {{"kids", json::object()}};
       }},
      {"a deletion of a key not stored",
       [](json& d) { d["roots"]["QuillmarkDB"]["del"].push_back("never"); }},
      {"a key changed and deleted",
       [](json& d) { d["roots"]["QuillmarkDB"]["del"].push_back("pos"); }},
      {"an empty deletion list", [](json& d) { d["delRoots"] = json::array(); }},
      {"no roots", [](json& d) { d.erase("roots"); }},
  };
  for (const auto& [what, spoil] : spoils) {
    // A fresh copy for each spoil, so changes never accumulate.
    json document = good;
    spoil(document);
    EXPECT_THROW(applyDelta(state, document), DeltaRefused) << what;
  }
}

}  // namespace
}  // namespace quillmark
