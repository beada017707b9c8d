/*
 * Pins buildDelta's output byte for byte against a hand-written cursor. The output has a fixed
 * format and version, the kind argument, the cursor's base echoed, its content as baseContent, the
 * file's content hash, and then the root operations. Further tests show that unchanged rests on
 * the content hash alone, that root and field order do not count, how roots are set and deleted,
 * and which malformed cursors throw std::runtime_error.
 */
#include "ui/savedvars/delta.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

using nlohmann::json;

// Differs from the file's content hash, so no build against it is reported unchanged.
const std::string kStoredContent =
    "5c0ffee5c0ffee5c0ffee5c0ffee5c0ffee5c0ffee5c0ffee5c0ffee5c0ffee0";

RootMap accountFile() {
  return {
      {"QuillmarkDB",
       SavedMap{{"pos", SavedList{10, 25}}, {"seen", SavedList{3, 4, 5, 6, 7, 8}}, {"level", 12}}}};
}

// The service holds pos [10,20], six log elements ending 3, 4, 5, 6, level 12 and
// a key `old`; the short hashes are those of "[10,20]", of the value hashes of
// 3, 4, 5 and 6 joined with commas, and of "12".
json accountCursor() {
  // The output writes "quillmark-delta" whatever format this cursor names.
  return json::parse(R"({
    "format": "delta/1", "base": {"upload": 41}, "content": ")" +
                     kStoredContent + R"(",
    "roots": {"QuillmarkDB": {"kids": {
      "pos": {"h": "28c5e638bdf2b3cd"},
      "seen": {"log": {"n": 6, "tail": "ee7c9b3a2ffd33e7"}},
      "level": {"h": "6b51d431df5d7f14"},
      "old": {"h": "0123456789abcdef"}}}}})");
}

TEST(BuildDelta, WritesEveryOperationKindByteForByte) {
  // pos differs and is set, seen finds the stored tail ending at position 4 and drops 2, level
  // matches and is left out, and old, absent from the file, goes to del whatever its hash.
  DeltaResult result = buildDelta(accountFile(), accountCursor(), "account");
  EXPECT_FALSE(result.unchanged);
  EXPECT_EQ(result.text,
            R"({"format":"quillmark-delta","version":1,"kind":"account","base":{"upload":41},)"
            R"("baseContent":")" +
                kStoredContent +
                R"(",)"
                R"("content":"73daf9a68e80ac272733e490ce812c77793b1dd398502a73c08d954ae384795b",)"
                R"("roots":{"QuillmarkDB":{"kids":{"pos":{"set":[10,25]},)"
                R"("seen":{"log":{"n":6,"drop":2,"add":[7,8]}}},"del":["old"]}}})");
}

// Unchanged is decided by the content hash alone: the roots, which here would
// give operations or could not be read at all, are never looked at.
TEST(BuildDelta, EqualContentIsUnchangedWhateverTheRoots) {
  RootMap file = accountFile();
  std::string content = contentHash(file);
  json withRoots = accountCursor();
  withRoots["content"] = content;
  // This cursor has no roots, which would throw if roots were read.
  json withoutRoots = {{"base", 7}, {"content", content}};
  for (const json& cursor : {withRoots, withoutRoots}) {
    DeltaResult result = buildDelta(file, cursor, "character");
    EXPECT_TRUE(result.unchanged);
    // Even when unchanged the whole document is written, with equal baseContent and content and
    // empty roots; base 7 is echoed as dumped JSON.
    EXPECT_EQ(result.text, R"({"format":"quillmark-delta","version":1,"kind":"character","base":)" +
                               cursor["base"].dump() + R"(,"baseContent":")" + content +
                               R"(","content":")" + content + R"(","roots":{}})");
  }
}

TEST(BuildDelta, IgnoresTheOrderOfRootsAndFields) {
  RootMap stored{{"A", SavedMap{{"x", 1}, {"y", SavedMap{{"p", true}, {"q", "t"}}}}},
                 {"B", SavedList{1, 2}}};
  RootMap file{{"B", SavedList{1, 2}},
               {"A", SavedMap{{"y", SavedMap{{"q", "t"}, {"p", true}}}, {"x", 1}}}};
  // The cursor's roots are empty, so only the content comparison can make this unchanged.
  json cursor = {{"base", "b"}, {"content", contentHash(stored)}, {"roots", json::object()}};
  EXPECT_TRUE(buildDelta(file, cursor, "account").unchanged);
}

TEST(BuildDelta, SetsNewRootsAndDeletesRootsTheFileLacks) {
  RootMap file{{"Kept", 1}, {"Fresh", SavedMap{{"b", 2}, {"a", 1}}}, {"Nulled", "n"}};
  struct Case {
    const char* what;
    json roots;
    const char* ops;
  };
  // A root missing from the cursor, or null there, is set in the file's own order (b before a),
  // and a cursor root the file lacks goes to delRoots; when every root matches but content
  // differs, the result is not unchanged yet holds empty roots and no delRoots.
  const Case cases[] = {
      {"a root the cursor lacks, one the file lacks",
       {{"Kept", {{"h", valueHash(1)}}}, {"Gone", {{"h", "x"}}}},
       R"("roots":{"Fresh":{"set":{"b":2,"a":1}},"Nulled":{"set":"n"}},"delRoots":["Gone"]})"},
      {"a null root",
       {{"Kept", {{"h", valueHash(1)}}},
        {"Fresh", {{"h", valueHash(SavedMap{{"a", 1}, {"b", 2}})}}},
        {"Nulled", nullptr}},
       R"("roots":{"Nulled":{"set":"n"}}})"},
      {"nothing to do, content differs",
       {{"Kept", {{"h", valueHash(1)}}},
        {"Fresh", {{"h", valueHash(SavedMap{{"a", 1}, {"b", 2}})}}},
        {"Nulled", {{"h", valueHash("n")}}}},
       R"("roots":{}})"},
  };
  for (const auto& c : cases) {
    DeltaResult result =
        buildDelta(file, {{"base", 1}, {"content", kStoredContent}, {"roots", c.roots}}, "account");
    EXPECT_FALSE(result.unchanged) << c.what;
    EXPECT_TRUE(result.text.ends_with(c.ops)) << c.what << "\n" << result.text;
  }
}

// A root node that is an empty object is read as a kids node, and it throws because kids is
// missing.
TEST(BuildDelta, FailsOnACursorThatLacksWhatMustBeRead) {
  const std::pair<const char*, json> cursors[] = {
      {"no roots", {{"base", 1}, {"content", kStoredContent}}},
      {"null roots", {{"base", 1}, {"content", kStoredContent}, {"roots", nullptr}}},
      {"roots a list", {{"base", 1}, {"content", kStoredContent}, {"roots", json::array()}}},
      {"no base", {{"content", kStoredContent}, {"roots", json::object()}}},
      {"null base", {{"base", nullptr}, {"content", kStoredContent}, {"roots", json::object()}}},
      {"no content", {{"base", 1}, {"roots", json::object()}}},
      {"a kids node without kids",
       {{"base", 1}, {"content", kStoredContent}, {"roots", {{"QuillmarkDB", json::object()}}}}},
  };
  for (const auto& [what, cursor] : cursors) {
    EXPECT_THROW(buildDelta(accountFile(), cursor, "account"), std::runtime_error) << what;
  }
}

}  // namespace
}  // namespace quillmark
