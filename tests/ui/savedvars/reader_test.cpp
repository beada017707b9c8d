/*
 * Tests parseSavedVariables, which turns saved-variables Lua text into a RootMap: an ordered list
 * of named roots, each holding a SavedValue tree of lists, maps and scalars. Accepted inputs go
 * through expectTrees, which compares the parsed tree with the expected one through describeSaved.
 * Refused inputs go through expectErrors, which needs a SavedVariablesError whose what() text,
 * line number included, matches exactly. Separate tests cover merging repeated keys in large
 * tables, the limit of 200 nested tables, and parsing the deepest accepted files on a thread with
 * a small stack.
 */
#include "ui/savedvars/reader.hpp"

#include "tests/support/saved_value_text.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::describeSaved;

// Expected value for 1e400, whose magnitude overflows a double.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One accepted input with the roots it must yield; name labels the case in failure output.
struct TreeCase {
  const char* name;
  std::string lua;
  RootMap expected;
};

std::string show(const TreeCase& c) { return c.name; }

void expectTrees(const std::vector<TreeCase>& cases) {
  for (const auto& c : cases) {
    // The cases share one test, so the trace attaches the case name to every failure raised in
    // this iteration.
    SCOPED_TRACE(show(c));
    RootMap roots;
    try {
      // Parsing inside try lets a thrown error fail just this case; the continue then moves on to
      // the next one.
      roots = parseSavedVariables(c.lua);
    } catch (const SavedVariablesError& e) {
      ADD_FAILURE() << "failed: " << e.what();
      continue;
    }
    // Both trees pass through describeSaved, so a mismatch is compared in that form, including the
    // order of roots and map entries.
    EXPECT_EQ(describeSaved(roots), describeSaved(c.expected));
  }
}

// Roots keep the order of their first assignment, and a repeated name replaces its value in place:
// "A = 1 B = 2 A = 3" yields A = 3 first, then B = 2.
TEST(SavedVariablesReader, ReadsFilesAndRoots) {
  expectTrees({
      {"empty file", "", {}},
      {"only comments and white space", " \t\r\n\v\f-- a note\n--[[ long\nnote ]]--[==[ ]] ]==]", {}},
      {"the game's layout",
       "\nQuillmarkDB = {\n\t[\"game\"] = {\n\t\t[\"project\"] = 18,\n\t},\n\t[\"events\"] = {\n"
       "\t\t{\n\t\t\t[\"kind\"] = \"LOOT\",\n\t\t}, -- [1]\n\t\t\"x\", -- [2]\n\t},\n}\nQuillmarkCharDB = nil\n",
       {{"QuillmarkDB", SavedMap{{"game", SavedMap{{"project", 18}}},
                                 {"events", SavedList{SavedMap{{"kind", "LOOT"}}, "x"}}}},
        {"QuillmarkCharDB", SavedValue()}}},
      {"indents of any depth, mixed with other white space, up to the file's end",
       "A = {\n\t\t\t\t\t\t\t\t\t1,\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t--c\n\t \t2,\n\t\t\r\n\t}",
       {{"A", SavedList{1, 2}}}},
      {"assignments need only white space between them", "A = 1 B = 2", {{"A", 1}, {"B", 2}}},
      {"one semicolon may follow each", "A = 1; B = 2;", {{"A", 1}, {"B", 2}}},
      {"a later assignment wins", "A = 1 B = 2 A = 3", {{"A", 3}, {"B", 2}}},
      {"keywords other than return, local, function are names", "end = 1 true = 2 nil = 3",
       {{"end", 1}, {"true", 2}, {"nil", 3}}},
      {"comments between every token", "A--[[x]]=--c\n-- d\n{--[=[y]=]1--z\n,}", {{"A", SavedList{1}}}},
  });
}

// Every number is read as a double: 0x1F gives 31 and 0XaBc gives 2748. 9007199254740993 (2^53 +
// 1) rounds to the even neighbour 2^53, 4e-324 rounds to the smallest subnormal 5e-324, and -0
// keeps its sign.
TEST(SavedVariablesReader, ReadsScalars) {
  expectTrees({
      {"booleans and nil", "A = true B = false C = nil", {{"A", true}, {"B", false}, {"C", SavedValue()}}},
      {"hexadecimal", "A = 0x1F B = 0XaBc", {{"A", 31}, {"B", 2748}}},
      {"hexadecimal beyond 64 bits rounds to the nearest double",
       "A = 0x123456789ABCDEF01 B = 0x20000000000001000000001", {{"A", 0x123456789ABCDEF01p0}, {"B", 0x1.0000000000001p89}}},
      {"decimal forms", "A = 010 B = 1.5 C = .5 D = 5. E = 1e3 F = 2.5E-3 G = 1.e2",
       {{"A", 10}, {"B", 1.5}, {"C", 0.5}, {"D", 5}, {"E", 1000}, {"F", 0.0025}, {"G", 100}}},
      {"nearest double of long decimals", "A = 0.1000000000000000055511151231257827 B = 9007199254740993",
       {{"A", 0.1}, {"B", 9007199254740992.0}}},
      {"beyond the doubles", "A = 1e400 B = -1e400 C = 1e-400 D = 4e-324",
       {{"A", kInfinity}, {"B", -kInfinity}, {"C", 0.0}, {"D", 5e-324}}},
      {"minus with white space and comments before the number", "A = - --[[c]] --d\n 5", {{"A", -5}}},
      {"minus zero stays negative", "A = -0 B = -0.0", {{"A", -0.0}, {"B", -0.0}}},
  });
}

// A decimal escape takes at most three digits, so '\0659' reads \065 as 'A' and then a plain '9'.
// Bytes that do not form valid UTF-8 become U+FFFD, and only a byte-order mark at the very start
// of a string is dropped.
TEST(SavedVariablesReader, ReadsStrings) {
  expectTrees({
      {"both quotes; the other quote is content", R"(A = "it's" B = 'say "hi"')", {{"A", "it's"}, {"B", "say \"hi\""}}},
      {"named escapes", R"(A = '\a\b\f\n\r\t\v\\\"\'')", {{"A", "\a\b\f\n\r\t\v\\\"'"}}},
      {"decimal escapes give bytes", R"(A = '\65\066\0659' B = '\0')", {{"A", "ABA9"}, {"B", std::string(1, '\0')}}},
      {"decimal escapes of UTF-8 bytes", R"(A = '\195\169')", {{"A", "\xC3\xA9"}}},
      {"invalid UTF-8 becomes U+FFFD", R"(A = '\200x')", {{"A", "\xEF\xBF\xBDx"}}},
      {"a leading byte-order mark is dropped, a later one kept", R"(A = '\239\187\191a\239\187\191')",
       {{"A", "a\xEF\xBB\xBF"}}},
      {"unknown escapes give the letter", R"(A = '\x41\z \u{41}\q')", {{"A", "x41z u{41}q"}}},
      {"escaped line breaks become one line feed", "A = 'a\\\nb\\\r\nc\\\n\rd\\\re'", {{"A", "a\nb\nc\nd\ne"}}},
      {"a raw carriage return is content", "A = 'a\rb'", {{"A", "a\rb"}}},
      {"long strings of any level", "A = [[x]] B = [==[a]]b]=]c]==] C = [=[]=]", {{"A", "x"}, {"B", "a]]b]=]c"}, {"C", ""}}},
      {"a long string drops one leading line break", "A = [[\nx\n]] B = [[\r\n\ny]] C = [[\n\rz]]",
       {{"A", "x\n"}, {"B", "\ny"}, {"C", "\rz"}}},
      {"long strings take escapes literally", R"(A = [[\n\65]])", {{"A", "\\n\\65"}}},
  });
}

// A table becomes a SavedList only when its keys are exactly 1 to n in the order written;
// otherwise it becomes a SavedMap whose keys are text. In { 'a', [2] = 'b', 'c' } 'c' takes
// positional index 2 and replaces 'b' in its place, so the result is the map 1 = a, 2 = c. Table
// keys are named "table: N", numbered in the order they are read.
TEST(SavedVariablesReader, ReadsTablesAsListsOrMaps) {
  expectTrees({
      {"empty table is an empty list", "A = {}", {{"A", SavedList{}}}},
      {"positional values", "A = { 'a', 'b' }", {{"A", SavedList{"a", "b"}}}},
      {"keys 1 to n in order", "A = { [1] = 'a', [2.0] = 'b', [0x3] = 'c' }", {{"A", SavedList{"a", "b", "c"}}}},
      {"keys 1 to n out of order", "A = { [2] = 'b', [1] = 'a' }", {{"A", SavedMap{{"2", "b"}, {"1", "a"}}}}},
      {"positional and bracketed keys that continue the count", "A = { 'a', [2] = 'b', 'c' }",
       {{"A", SavedMap{{"1", "a"}, {"2", "c"}}}}},
      {"nil stays in a list", "A = { 'a', nil, 'c' }", {{"A", SavedList{"a", SavedValue(), "c"}}}},
      {"nil stays in a map", "A = { x = nil }", {{"A", SavedMap{{"x", SavedValue()}}}}},
      {"positional values count whatever keys stand before", "A = { x = 1, 'a', [5] = 2, 'b' }",
       {{"A", SavedMap{{"x", 1}, {"1", "a"}, {"5", 2}, {"2", "b"}}}}},
      {"a later key replaces the earlier one in its place", "A = { 'a', [1] = 'b' } B = { x = 1, y = 2, x = 3 }",
       {{"A", SavedMap{{"1", "b"}}}, {"B", SavedMap{{"x", 3}, {"y", 2}}}}},
      {"text keys never count towards a list", "A = { ['1'] = true }", {{"A", SavedMap{{"1", true}}}}},
      {"boolean and table keys", "A = { [true] = 1, [false] = 2, [{}] = 3, [{ 1 }] = 4 }",
       {{"A", SavedMap{{"true", 1}, {"false", 2}, {"table: 1", 3}, {"table: 2", 4}}}}},
      {"number keys as their shortest text",
       "A = { [1.5] = 1, [-2] = 2, [1e21] = 3, [1.5e-7] = 4, [-0] = 5, [1e400] = 6, [-1e400] = 7, [0.000001] = 8 }",
       {{"A", SavedMap{{"1.5", 1}, {"-2", 2}, {"1e+21", 3}, {"1.5e-7", 4}, {"0", 5}, {"Infinity", 6},
                       {"-Infinity", 7}, {"0.000001", 8}}}}},
      {"named keys; true, false and nil are values", "A = { x = 1, _y2 = 2 } B = { true, nil, false }",
       {{"A", SavedMap{{"x", 1}, {"_y2", 2}}}, {"B", SavedList{true, SavedValue(), false}}}},
      {"a key name may be a Lua keyword", "A = { end = 1, ['return'] = 2 }", {{"A", SavedMap{{"end", 1}, {"return", 2}}}}},
      {"separators", "A = { 1, 2, } B = { 1; 2 } C = { 1; 2; }",
       {{"A", SavedList{1, 2}}, {"B", SavedList{1, 2}}, {"C", SavedList{1, 2}}}},
      {"tables in tables", "A = { x = { y = 1 } }", {{"A", SavedMap{{"x", SavedMap{{"y", 1}}}}}}},
      {"a long string as a value in a table is not a key", "A = { [[s]], [==[t]==] }", {{"A", SavedList{"s", "t"}}}},
  });
}

// Equal keys must still collapse in tables too large for a direct comparison.
TEST(SavedVariablesReader, ReplacesRepeatedKeysInLargeTables) {
  // Writes k0 to k499 twice, the second round with values 1000 + i, and then a numeric key [7],
  // giving 1001 entries in the source.
  std::string lua = "A = {";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 500; ++i) lua += " k" + std::to_string(i) + " = " + std::to_string(round * 1000 + i) + ",";
  }
  lua += " [7] = 'x' }";
  // Each repeated name collapses into its first position and takes its second-round value, so 501
  // entries remain: k0 = 1000 through k499 = 1499, then "7".
  RootMap roots = parseSavedVariables(lua);
  ASSERT_EQ(roots.size(), 1u);
  const SavedMap& map = roots[0].second.asMap();
  ASSERT_EQ(map.size(), 501u);
  EXPECT_EQ(map[0].first, "k0");
  EXPECT_EQ(map[0].second, SavedValue(1000));
  EXPECT_EQ(map[499].first, "k499");
  EXPECT_EQ(map[499].second, SavedValue(1499));
  EXPECT_EQ(map[500].first, "7");
}

// message is the exact what() text expected, line number included.
struct ErrorCase {
  const char* name;
  std::string lua;
  std::string message;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // If parsing succeeds, the case fails and prints the tree it got; any exception other than
    // SavedVariablesError leaves the loop and fails the whole test.
    try {
      RootMap roots = parseSavedVariables(c.lua);
      ADD_FAILURE() << "parsed into " << describeSaved(roots);
    } catch (const SavedVariablesError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Only `Name = value` assignments, each followed by at most one semicolon, are accepted at the top
// level. A byte-order mark before the first name is refused, while one at the start of a string is
// dropped.
TEST(SavedVariablesReader, RefusesWhatIsNotAnAssignment) {
  expectErrors({
      {"return", "return { 1 }", "expected `Name = value` at line 1"},
      {"local, counted just behind the word", "\n\nlocal\nx = 1", "expected `Name = value` at line 3"},
      {"function", "function f() end", "expected `Name = value` at line 1"},
      {"a byte-order mark before the first name", "\xEF\xBB\xBFQuillmarkDB = {}", "expected `Name = value` at line 1"},
      {"a comma between assignments", "A = 1, B = 2", "expected `Name = value` at line 1"},
      {"a second semicolon", "A = 1;\n;", "expected `Name = value` at line 2"},
      {"no equals sign", "A\n\n1", "expected `=` at line 3"},
      {"== after a root name", "A == 1", "expected a value at line 1"},
  });
}

// inf and nan are read as bare names, not numbers. An error after a minus sign is reported at the
// line of the token that follows it, and "0x" is read as 0 followed by the name x, which then
// lacks its `=`.
TEST(SavedVariablesReader, RefusesBadValues) {
  expectErrors({
      {"a bare name", "A =\ninf", "unexpected `inf` at line 2"},
      {"nan", "A = nan", "unexpected `nan` at line 1"},
      {"a plus sign", "A = +1", "expected a value at line 1"},
      {"nothing after the equals sign", "A =\n", "expected a value at line 2"},
      {"minus before a name", "A = -x", "expected a number after `-` at line 1"},
      {"minus counted behind the white space after it", "A = -\n\n--c\nx", "expected a number after `-` at line 4"},
      {"minus minus is a comment", "A = --1\n", "expected a value at line 2"},
      {"0x without digits is 0 and then a name", "A = 0x", "expected `=` at line 1"},
      {"a bracket that begins no long string", "A =\n[=x", "unexpected `[` at line 2"},
      {"unfinished long string, counted behind the bracket", "A = [==[\n\nx]=]", "unfinished long string or comment at line 1"},
      {"unfinished long comment", "A = 1\n--[[\n", "unfinished long string or comment at line 2"},
  });
}

// String errors are reported at the line of the opening quote. In '\999 the missing closing quote
// is reported before the oversized escape.
TEST(SavedVariablesReader, RefusesBadStrings) {
  expectErrors({
      {"no closing quote", "A =\n'abc\n\n", "unfinished string at line 2"},
      {"a backslash as the last byte", "A = 'abc\\", "unfinished string at line 1"},
      {"the closing quote is escaped", "A = 'abc\\'", "unfinished string at line 1"},
      {"a raw line feed, counted at the opening quote", "A =\n'ab\ncd'", "line break in a string at line 2"},
      {"a line feed before any quote, when one follows later", "A = 'a\n' B = 'b'", "line break in a string at line 1"},
      {"a decimal escape above 255, counted at the opening quote", "A = 'x\\\n\\256'", "escape too large at line 1"},
      {"no closing quote comes before a large escape", "A = '\\999", "unfinished string at line 1"},
  });
}

// After each entry the reader needs `,`, `;` or `}`, and after a separator it needs a value or
// `}`. A nil key is reported at the line of the `=` that follows it.
TEST(SavedVariablesReader, RefusesBadTables) {
  expectErrors({
      {"an empty entry", "A = {,}", "expected a value at line 1"},
      {"two separators", "A = { 1, , 2 }", "expected a value at line 1"},
      {"no separator", "A = { 1 2 }", "expected `,` or `}` at line 1"},
      {"named entries without a separator", "A = { x = 1\n y = 2 }", "expected `,` or `}` at line 2"},
      {"unclosed table", "A = { 1", "expected `,` or `}` at line 1"},
      {"unclosed after a separator", "A = { 1,\n", "expected a value at line 2"},
      {"a name then == is a positional name", "A = { x == 1 }", "unexpected `x` at line 1"},
      {"unclosed key", "A = { [1 = 2 }", "expected `]` at line 1"},
      {"key without equals sign", "A = { [1]\n2 }", "expected `=` at line 2"},
      {"a nil key, counted behind its equals sign", "A = { [nil]\n=\n1 }", "a nil key at line 2"},
      {"a table key that is unfinished", "A = { [{] = 1 }", "expected a value at line 1"},
  });
}

TEST(SavedVariablesReader, CountsLineFeedsOnly) {
  expectErrors({
      {"carriage returns alone", "A = 1\rB = 2\rC = \r'x", "unfinished string at line 1"},
      {"carriage return and line feed", "A = 1\r\nB = 2\r\nC = x", "unexpected `x` at line 3"},
  });
}

// Wraps inner in depth pairs of braces: nested(2, "1") gives "A = {{1}}".
std::string nested(int depth, const std::string& inner) {
  return "A = " + std::string(static_cast<std::size_t>(depth), '{') + inner + std::string(static_cast<std::size_t>(depth), '}');
}

// Walks down all 200 levels, each a one-element list, to the 1 at the bottom.
TEST(SavedVariablesReader, NestsTwoHundredTablesDeep) {
  RootMap roots = parseSavedVariables(nested(200, "1"));
  const SavedValue* value = &roots[0].second;
  for (int level = 0; level < 200; ++level) {
    ASSERT_TRUE(value->isList()) << "level " << level;
    ASSERT_EQ(value->asList().size(), 1u);
    value = &value->asList()[0];
  }
  EXPECT_EQ(*value, SavedValue(1));

  // A table on the 201st level is accepted only when it is empty.
  EXPECT_NO_THROW(parseSavedVariables(nested(201, "")));
  // At 201 levels, any entry inside the innermost table is refused. Tables opened as keys count
  // towards the limit too, so the error comes before the unfinished input runs out.
  expectErrors({
      {"a positional value, counted at its entry", nested(201, "\n1"), "tables nested too deep at line 2"},
      {"a named value, counted behind its equals sign", nested(201, "x =\n1"), "tables nested too deep at line 1"},
      {"a bracketed key, counted behind its bracket", nested(201, "[\n'k'] = 1"), "tables nested too deep at line 1"},
      {"tables nested through keys count too", "A = " + [] {
         // 201 tables, each opened as the key of the one before it and never closed.
         std::string keys;
         for (int i = 0; i < 201; ++i) keys += "{[";
         return keys;
       }(),
       "tables nested too deep at line 1"},
  });
}

// A value's form ends where its last byte fits: what follows is read anew, here
// as the next assignment.
TEST(SavedVariablesReader, AValueEndsWhereItsFormEnds) {
  // After a value ends, the next bytes are read as a new assignment: in "0x1Fg = 2" the g cannot
  // be a hexadecimal digit, so it begins the name g.
  expectTrees({
      {"a hexadecimal number", "A = 0x1Fg = 2", {{"A", 31}, {"g", 2}}},
      {"0x without digits is the 0", "A = 0xg = 2", {{"A", 0}, {"xg", 2}}},
      {"an exponent without digits is no exponent", "A = 1e = 2", {{"A", 1}, {"e", 2}}},
      {"an exponent", "A = 1e+5x = 2", {{"A", 1e5}, {"x", 2}}},
      {"a point and an exponent", "A = 5.e3x = 2", {{"A", 5000}, {"x", 2}}},
      {"leading zeros", "A = 007x = 2", {{"A", 7}, {"x", 2}}},
      {"a digit, where a name would begin", "A = 9a = 1", {{"A", 9}, {"a", 1}}},
      {"a long string, at its closing bracket of the same level", "A = [=[\nc]]]=]B = 1", {{"A", "c]]"}, {"B", 1}}},
      {"a quoted string, at its closing quote", "A = 'a\\'b'B = 1", {{"A", "a'b"}, {"B", 1}}},
  });
  // In "1..2", "1." is a complete number and ".2" stands where a name must begin. In "3e+ = 4" the
  // number ends at 3, e becomes a name, and the + that follows it is not `=`.
  expectErrors({
      {"a second point", "A = 1..2", "expected `Name = value` at line 1"},
      {"a point after a fraction", "A = .5.5", "expected `Name = value` at line 1"},
      {"an exponent's sign without digits", "A = 3e+ = 4", "expected `=` at line 1"},
  });
}

// The reader runs on the window's thread. Its deepest files must fit well within
// the smallest main-thread stack it meets, 1 MiB on Windows.
TEST(SavedVariablesReader, ReadsTheDeepestFilesOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__)
  // 8 << 20 is 8 MiB.
  constexpr std::size_t kStackBytes = 8 << 20;  // the sanitizer's frames are many times larger
#else
  // 512 << 10 is 512 KiB, half the 1 MiB bound.
  constexpr std::size_t kStackBytes = 512 << 10;
#endif
  // 200 tables nested through key positions, each closed as "] = 1}" after the innermost key 1.
  std::string keys = "A = ";
  for (int i = 0; i < 200; ++i) keys += "{[";
  keys += "1";
  for (int i = 0; i < 200; ++i) keys += "] = 1}";
  // parsed is written only by the worker thread and read only after the join.
  struct Job {
    std::vector<std::string> inputs;
    int parsed = 0;
  } job{{nested(200, "1"), keys}};

  // Plain pthreads are used because std::thread offers no way to set a thread's stack size.
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
  pthread_t thread;
  auto run = [](void* data) -> void* {
    auto* work = static_cast<Job*>(data);
    // A stack overflow would crash the process instead of failing an expectation; counting one
    // root per input checks that both parses finished.
    for (const auto& input : work->inputs) work->parsed += parseSavedVariables(input).size() == 1 ? 1 : 0;
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
  // The join must come before job.parsed is read, since the worker writes it.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // Both inputs parsed, each into one root.
  EXPECT_EQ(job.parsed, 2);
}

}  // namespace
}  // namespace quillmark
