/*
 * Tests diffNode, which compares a value from the file with a cursor node describing what is
 * stored. It returns nullopt when they agree, and otherwise the JSON text of one operation. A node
 * with "h" is compared by valueHash and answered with set. A node with "log" carries a list's
 * length n and the tailHash of its last elements, and is answered with a log operation (n, how
 * many front elements to drop, what to add), or with set when the tail cannot be placed. A node
 * with "kids" is diffed key by key into kids and del.
 */
#include "ui/savedvars/delta_diff.hpp"

#include "ui/savedvars/delta_hashes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;

// A hash node keeps only the stored value's valueHash, so any difference in the value changes the
// hash.
json hashNode(const SavedValue& stored) { return {{"h", valueHash(stored)}}; }

// The log node of a stored list: its length and the tail hash of its last
// min(4, n) elements.
json logNode(const SavedList& stored) {
  std::vector<std::string> hashes;
  // Start of the tail window: for 10 elements from is 6, so the hashes of elements 6 to 9 are
  // joined; for 2 elements from is 0 and both are used.
  std::size_t from = stored.size() - std::min<std::size_t>(4, stored.size());
  for (std::size_t i = from; i < stored.size(); ++i) hashes.push_back(valueHash(stored[i]));
  json log = {{"n", stored.size()}};
  // An empty list gets no tail member, only n 0.
  if (!stored.empty()) log["tail"] = tailHash(hashes);
  return {{"log", log}};
}

// Inclusive at both ends: range(1, 3) is [1,2,3].
SavedList range(int from, int to) {
  SavedList list;
  for (int i = from; i <= to; ++i) list.push_back(i);
  return list;
}

// op holds the expected operation text, or nullopt where the node already matches the value.
struct Case {
  const char* what;
  SavedValue value;
  json node;
  std::optional<std::string> op;
};

void check(const Case& c) { EXPECT_EQ(diffNode(c.value, c.node), c.op) << c.what; }

// Maps hash alike in any entry order, but set writes the file's own order, 1e21 as 1e+21 and a
// control character escaped; an "h" that is not text, such as 12, never matches, and "h" wins over
// "log" when a node has both.
TEST(DiffNode, HashNodeSetsWhateverDiffers) {
  const Case cases[] = {
      {"equal number", 12, hashNode(12), std::nullopt},
      {"changed list", SavedList{10, 25}, hashNode(SavedList{10, 20}), R"({"set":[10,25]})"},
      {"same map in another entry order", SavedMap{{"b", 1}, {"a", 2}},
       hashNode(SavedMap{{"a", 2}, {"b", 1}}), std::nullopt},
      {"set keeps the entry order", SavedMap{{"b", 1}, {"a", SavedMap{{"y", 1e21}, {"x", "\x01"}}}},
       hashNode(3), R"({"set":{"b":1,"a":{"y":1e+21,"x":"\u0001"}}})"},
      {"kind changed", SavedValue(), hashNode(false), R"({"set":null})"},
      {"h not a text", 12, json{{"h", 12}}, R"({"set":12})"},
      // With both members it is a hash node: a log node would add [1,2] here.
      {"h and log", SavedList{1, 2}, json{{"h", valueHash(SavedList{1, 2})}, {"log", {{"n", 0}}}},
       std::nullopt},
      {"h and log, changed", SavedList{1, 2, 3},
       json{{"h", valueHash(SavedList{1, 2})}, {"log", {{"n", 0}}}}, R"({"set":[1,2,3]})"},
  };
  for (const auto& c : cases) check(c);
}

// For stored 0..9 the tail is 6,7,8,9, which in 4..9 ends at position 6, so drop is 10 - 6 = 4 and
// nothing is added; stored 1..6 against 3..8 ends at 4, so drop is 2 and 7, 8 are added; n 0 adds
// everything without reading the tail; a changed element, a list shorter than the tail, an empty
// list, a missing or empty tail and a non-list all give set.
TEST(DiffNode, LogNodeFindsWhereTheStoredTailNowStands) {
  json noTail = {{"log", {{"n", 3}}}};
  json emptyTail = {{"log", {{"n", 3}, {"tail", ""}}}};
  const Case cases[] = {
      {"n 0, empty", SavedList{}, json{{"log", {{"n", 0}}}}, std::nullopt},
      {"n 0, tail not looked at", SavedList{1, 2}, json{{"log", {{"n", 0}, {"tail", "ffff"}}}},
       R"({"log":{"n":0,"drop":0,"add":[1,2]}})"},
      {"n 3, the same", range(1, 3), logNode(range(1, 3)), std::nullopt},
      {"n 3, two appended", range(1, 5), logNode(range(1, 3)),
       R"({"log":{"n":3,"drop":0,"add":[4,5]}})"},
      {"n 3, first changed", SavedList{9, 2, 3}, logNode(range(1, 3)), R"({"set":[9,2,3]})"},
      {"n 10, last six kept", range(4, 9), logNode(range(0, 9)),
       R"({"log":{"n":10,"drop":4,"add":[]}})"},
      {"n 6, dropped and appended", range(3, 8), logNode(range(1, 6)),
       R"({"log":{"n":6,"drop":2,"add":[7,8]}})"},
      {"added maps keep entry order", SavedList{1, SavedMap{{"b", 1}, {"a", 2}}},
       logNode(SavedList{1}), R"({"log":{"n":1,"drop":0,"add":[{"b":1,"a":2}]}})"},
      // Both c = 6 and c = 4 match; the higher position drops and adds less.
      {"highest match wins", SavedList{1, 2, 1, 2, 1, 2, 7}, logNode(SavedList{1, 2, 1, 2, 1, 2}),
       R"({"log":{"n":6,"drop":0,"add":[7]}})"},
      {"n 1, changed", SavedList{2}, logNode(SavedList{1}), R"({"set":[2]})"},
      {"n 2, one more", SavedList{1, 2, 3}, logNode(SavedList{1, 2}),
       R"({"log":{"n":2,"drop":0,"add":[3]}})"},
      {"emptied", SavedList{}, logNode(range(1, 3)), R"({"set":[]})"},
      {"shorter than the window", range(4, 5), logNode(range(1, 5)), R"({"set":[4,5]})"},
      {"no tail", range(1, 3), noTail, R"({"set":[1,2,3]})"},
      {"empty tail", range(1, 3), emptyTail, R"({"set":[1,2,3]})"},
      {"not a list", SavedMap{{"a", 1}}, logNode(range(1, 3)), R"({"set":{"a":1}})"},
      {"not a list, record not read", "x", json{{"log", nullptr}}, R"({"set":"x"})"},
  };
  for (const auto& c : cases) check(c);
}

// Keys are matched by name, not position, and unchanged keys are left out, so a fully unchanged
// nested map gives nullopt; a null entry or a key the node lacks gives set, keys the file lacks go
// to del, and kids stays as {} when only deletions remain; a list, even an empty one, or a text
// against kids gives set.
TEST(DiffNode, KidsNodeListsOnlyTheKeysThatChanged) {
  json kids = {{"kids",
                {{"a", hashNode(1)},
                 {"b", hashNode(2)},
                 {"c", hashNode(3)},
                 {"d", hashNode(4)},
                 {"e", nullptr}}}};
  const Case cases[] = {
      {"a null entry gives set", SavedMap{{"d", 4}, {"c", 3}, {"b", 2}, {"a", 1}, {"e", 5}}, kids,
       R"({"kids":{"e":{"set":5}}})"},
      {"changes between unchanged keys",
       SavedMap{{"a", 1}, {"b", 20}, {"c", 3}, {"d", 40}, {"e", 5}}, kids,
       R"({"kids":{"b":{"set":20},"d":{"set":40},"e":{"set":5}}})"},
      {"new key and deleted keys", SavedMap{{"a", 1}, {"new", true}}, kids,
       R"({"kids":{"new":{"set":true}},"del":["b","c","d","e"]})"},
      {"only deletions", SavedMap{{"a", 1}},
       json{{"kids", {{"a", hashNode(1)}, {"x", hashNode(0)}}}}, R"({"kids":{},"del":["x"]})"},
      {"nested", SavedMap{{"q", SavedMap{{"log", range(1, 4)}, {"same", "s"}}}},
       json{
           {"kids", {{"q", {{"kids", {{"log", logNode(range(1, 3))}, {"same", hashNode("s")}}}}}}}},
       R"({"kids":{"q":{"kids":{"log":{"log":{"n":3,"drop":0,"add":[4]}}}}}})"},
      {"nested, all unchanged", SavedMap{{"q", SavedMap{{"same", "s"}}}},
       json{{"kids", {{"q", {{"kids", {{"same", hashNode("s")}}}}}}}}, std::nullopt},
      {"an empty table", SavedList{}, kids, R"({"set":[]})"},
      {"a text", "x", kids, R"({"set":"x"})"},
      {"not a map, kids not read", 5, json::object(), R"({"set":5})"},
  };
  for (const auto& c : cases) check(c);
}

// Where a node must be read, a malformed one throws std::runtime_error instead of falling back to
// set: a null, non-object or n-less log record, an n that is negative, fractional or text, a
// missing or non-object kids for a map, a node that is not an object, or such a fault one level
// down; a null log record throws only when the value is a list.
TEST(DiffNode, FailsWhereTheNodeLacksWhatMustBeRead) {
  const std::pair<const char*, json> nodes[] = {
      {"log record null", {{"log", nullptr}}},
      {"log record without n", {{"log", {{"tail", "x"}}}}},
      {"log record not a record", {{"log", 3}}},
      {"n negative", {{"log", {{"n", -1}, {"tail", "x"}}}}},
      {"n fractional", {{"log", {{"n", 1.5}, {"tail", "x"}}}}},
      {"n a text", {{"log", {{"n", "6"}, {"tail", "x"}}}}},
  };
  for (const auto& [what, node] : nodes) {
    EXPECT_THROW(diffNode(SavedList{1}, node), std::runtime_error) << what;
  }

  const std::pair<const char*, json> kids[] = {
      {"no kids", json::object()},
      {"kids null", {{"kids", nullptr}}},
      {"kids a list", {{"kids", json::array()}}},
      {"not an object", json::array({1})},
      {"deeper", {{"kids", {{"a", {{"kids", nullptr}}}}}}},
  };
  for (const auto& [what, node] : kids) {
    EXPECT_THROW(diffNode(SavedMap{{"a", SavedMap{{"b", 1}}}}, node), std::runtime_error) << what;
  }
}

}  // namespace
}  // namespace quillmark
