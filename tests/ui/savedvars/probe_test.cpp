#include "ui/savedvars/probe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/text/number_text.hpp"

namespace quillmark {
namespace {

std::string scalar(const SavedValue& value) {
  if (value.isText()) return "'" + value.asText() + "'";
  if (value.isNumber()) return numberText(value.asNumber());
  if (value.isBool()) return value.asBool() ? "true" : "false";
  return "nil";
}

// A compact, stable description of a probe result, so that cases read as one line.
std::string describe(const ProbeResult& result) {
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  if (result.project) add("project=" + numberText(*result.project));
  if (result.clientVersion) add("client=" + *result.clientVersion);
  if (result.addonVersion) add("addon=" + *result.addonVersion);
  if (const auto& c = result.character) {
    std::string fields;
    auto field = [&](const char* name, const std::optional<SavedValue>& value) {
      if (value) fields += (fields.empty() ? "" : " ") + std::string(name) + ":" + scalar(*value);
    };
    field("class", c->classValue);
    field("level", c->level);
    field("name", c->name);
    field("realm", c->realm);
    if (c->talents) {
      std::string list;
      for (const auto& t : *c->talents) list += (list.empty() ? "" : ",") + scalar(t);
      fields += (fields.empty() ? "" : " ") + std::string("talents:[") + list + "]";
    }
    add("character={" + fields + "}");
  }
  return out;
}

struct Case {
  const char* text;
  const char* expected;
};

void expectCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(describe(probeSavedData(c->text)), c->expected) << c->text;
  }
}

TEST(SavedDataProbe, FindsTheProjectAndVersions) {
  const Case cases[] = {
      {"QuillmarkDB = { game = { project = 18, version = '1.15.2', build = 45678 } }",
       "project=18; client=1.15.2.45678"},
      {"QuillmarkDB = { game = { project = 18, version = '1.15.2' } }", "project=18; client=1.15.2"},
      {"QuillmarkDB = { game = { version = '1.15.2', build = 'b7' } }", "client=1.15.2.b7"},
      {"QuillmarkDB = { game = { version = '1.15.2', build = true } }", "client=1.15.2.true"},
      {"QuillmarkDB = { game = { version = '1.15.2', build = nil } }", "client=1.15.2"},
      {"QuillmarkDB = { game = { version = 115, build = 1 } }", ""},
      {"QuillmarkDB = { probe = { projectID = 2, addonVersion = '1.4.0' } }", "project=2; addon=1.4.0"},
      {"QuillmarkDB = { probe = { addonVersion = 140 } }", ""},
      // A later value under one path replaces the earlier one.
      {"QuillmarkDB = { game = { project = 2 }, game = { project = 18 } }", "project=18"},
      {"SomeOtherDB = { game = { project = 18 } }", ""},
      {"", ""},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST(SavedDataProbe, RootTablesAreConsultedInTheirFixedOrder) {
  const Case cases[] = {
      {"FernwrightDB = { game = { project = 2 } }\nQuillmarkCharDB = { game = { project = 18 } }",
       "project=18"},
      {"FernwrightCharDB = { game = { project = 2 } } FernwrightDB = { game = { project = 5 } }",
       "project=5"},
      // A project written as text makes its root supply none, without falling back
      // to projectID; the next root table then decides.
      {"QuillmarkDB = { game = { project = '18' }, probe = { projectID = 18 } }", ""},
      {"QuillmarkDB = { game = { project = '18' } } FernwrightDB = { game = { project = 2 } }",
       "project=2"},
      {"QuillmarkDB = { game = { project = nil }, probe = { projectID = 18 } }", "project=18"},
      // Each field is settled on its own.
      {"QuillmarkDB = { game = { version = '1.15.2' } } FernwrightDB = { game = { project = 2 }, "
       "probe = { addonVersion = '0.9' } }",
       "project=2; client=1.15.2; addon=0.9"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST(SavedDataProbe, KeepsOnlyShallowValuesInsideRootAssignments) {
  const Case cases[] = {
      {"QuillmarkDB = { deeper = { game = { project = 18 } } }", ""},
      {"t = { QuillmarkDB = { game = { project = 18 } } }", ""},
      {"{ QuillmarkDB = { game = { project = 18 } } }", ""},
      {"['QuillmarkDB'] = { game = { project = 18 } }", "project=18"},
      // Paths are dotted text, so a dotted key lands on the same path.
      {"QuillmarkDB = { ['game.project'] = 18 }", "project=18"},
      {"QuillmarkDB = { game = { } } QuillmarkDB = { } project = 18", ""},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST(SavedDataProbe, TakesTheCharacterFromOneRootTable) {
  const Case cases[] = {
      {"QuillmarkCharDB = { character = { name = 'X', level = 60, talents = { 3, 0, 5 } } }",
       "character={level:60 name:'X' talents:[3,0,5]}"},
      {"QuillmarkCharDB = { character = { class = 'MAGE', realm = 'R', talents = { [1] = 7, [3] = 9 } } }",
       "character={class:'MAGE' realm:'R' talents:[7]}"},
      {"QuillmarkCharDB = { character = { talents = { [2] = 7 } } }", ""},
      {"QuillmarkCharDB = { character = { talents = { 4 } } }", "character={talents:[4]}"},
      // Keys given in brackets, as numbers or texts, name the same paths.
      {"QuillmarkCharDB = { character = { talents = { ['1'] = 4, [2.0] = 5, [0x3] = 6, ['04'] = 1 } } }",
       "character={talents:[4,5,6]}"},
      // A table in the list takes a position of its own.
      {"QuillmarkCharDB = { character = { talents = { 4, {}, 6 } } }", "character={talents:[4]}"},
      // Present with nil still counts; values are kept as written, unchecked.
      {"QuillmarkCharDB = { character = { name = nil, level = 'sixty' } }",
       "character={level:'sixty' name:nil}"},
      {"QuillmarkDB = { character = { name = 'A' } } FernwrightDB = { character = { name = 'B', "
       "level = 60, realm = 'R' } }",
       "character={name:'A'}"},
      {"QuillmarkDB = { character = { } } FernwrightDB = { character = { name = 'B' } }",
       "character={name:'B'}"},
      {"QuillmarkDB = { character = { name = 'A', gear = { level = 60 } } }", "character={name:'A'}"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// Rules that differ from what a reader of Lua would expect.
TEST(SavedDataProbe, FollowsItsOwnScanningRules) {
  const Case cases[] = {
      // Only space, tab, line feed and carriage return are white space.
      {"QuillmarkDB = { game = { project \t\r\n= 18 } }", "project=18"},
      {"QuillmarkDB = { game = { project\f= 18 } }", ""},
      // Comments run to the line end; a long comment ends after its first line.
      {"QuillmarkDB = { game = { -- project = 2\n project = 18 } }", "project=18"},
      {"QuillmarkDB = { game = { --[[ old:\n project = 2 ]] } }", "project=2"},
      {"QuillmarkDB = { game = { project = -- nothing here\n 18 } }", "project=18"},
      // A closing brace keeps the pending key for the next value.
      {"QuillmarkDB = { probe = { x = { addonVersion = } '2.0' } }", "addon=2.0"},
      // A bare word, `==`, or a name cut by the 256-character window is no key.
      {"QuillmarkDB = { game = { project = unknown 18 } }", ""},
      {"QuillmarkDB = { game = { project == 18 } }", ""},
      {"QuillmarkDB = { game = { project = inf } }", ""},
      // Unbalanced braces and stray characters are passed over.
      {"} } QuillmarkDB = { game = { project = 18 } } } }", "project=18"},
      {"QuillmarkDB = { game = { @ project ! = 18; x = # } }", ""},
      {"QuillmarkDB = { game = { # project = 18; x = $ } }", "project=18"},
  };
  expectCases(std::begin(cases), std::end(cases));

  const std::string filler(256, 'x');
  EXPECT_EQ(describe(probeSavedData("QuillmarkDB = { game = { " + filler + "project = 18 } }")),
            "project=18");
  EXPECT_EQ(describe(probeSavedData("QuillmarkDB = { game = { " + filler.substr(1) + "project = 18 } }")),
            "");
}

TEST(SavedDataProbe, ReadsNumbers) {
  struct NumberCase {
    const char* written;
    const char* value;  // as shortest text
  };
  const NumberCase cases[] = {
      {"18", "18"},          {"-18", "-18"},         {"0x12", "18"},        {"-0x1F", "-31"},
      {"0xffFF", "65535"},   {".5", "0.5"},          {"1.25e2", "125"},     {"2E-2", "0.02"},
      {"1e+3", "1000"},      {"1e", "1"},            {"3e+", "3"},          {"0x", "0"},
      {"0X12", "0"},         {"1.2.3", "1.2"},       {"-inf", "NaN"},       {"-nan", "NaN"},
      {"-infinity", "NaN"},  {"1e400", "Infinity"},  {"-1e400", "-Infinity"},
      {"1e-400", "0"},       {"123456789012345678901234567890e-400", "0"},
      {"0.000000000000000000000000000000000000000000001e-300", "0"},
  };
  for (const auto& c : cases) {
    std::string text = std::string("QuillmarkDB = { game = { project = ") + c.written + " } }";
    ProbeResult result = probeSavedData(text);
    ASSERT_TRUE(result.project) << c.written;
    EXPECT_EQ(numberText(*result.project), c.value) << c.written;
  }

  // A number is read from at most 64 characters; the rest is the next value.
  const std::string digits(64, '9');
  ProbeResult longNumber = probeSavedData("QuillmarkDB = { game = { project = " + digits + "77 } }");
  EXPECT_EQ(longNumber.project, 1e64);
  ProbeResult negative = probeSavedData("QuillmarkDB = { game = { project = -" + digits + " } }");
  EXPECT_EQ(negative.project, -1e63);

  // In brackets the words are numbers too, and no failure.
  EXPECT_EQ(describe(probeSavedData("QuillmarkDB = { [inf] = 1, [-nan] = 2, game = { project = 18 } }")),
            "project=18");
}

TEST(SavedDataProbe, ReadsQuotedStrings) {
  const struct {
    const char* written;
    const char* text;
  } cases[] = {
      {R"('1.15.2')", "1.15.2"},
      {R"("double")", "double"},
      {R"("it's")", "it's"},
      {R"('a\nb\tc\rd')", "a\nb\tc\rd"},
      {R"('\\ \' \" \q')", "\\ ' \" q"},
      {R"('\65\066\0671')", "ABC1"},
      {R"('\233t\999')", "\u00e9t\u03e7"},
      {"'line one\nline two'", "line one\nline two"},
      {R"('caf\195\169')", "caf\u00c3\u00a9"},
      {"'unfinished", "unfinished"},
      {"'ends in a backslash\\", "ends in a backslash\\"},
  };
  for (const auto& c : cases) {
    std::string text = std::string("QuillmarkDB = { game = { version = ") + c.written;
    ProbeResult result = probeSavedData(text);
    ASSERT_TRUE(result.clientVersion) << c.written;
    EXPECT_EQ(*result.clientVersion, c.text) << c.written;
  }
  // Strings that are not kept are passed over by the same rules.
  EXPECT_EQ(describe(probeSavedData("x = 'a\\' QuillmarkDB = { game = { project = 2 } }'\n"
                                    "y = \"\\\\\" QuillmarkDB = { game = { project = 18 } }")),
            "project=18");
  // An unfinished string swallows the rest of the file, braces and all.
  EXPECT_EQ(describe(probeSavedData("QuillmarkDB = { game = { version = '1 } }, project = 18 }")),
            "client=1 } }, project = 18 }");
}

TEST(SavedDataProbe, FailsOnANumberItCannotRead) {
  // The failure is expected where `rest` begins.
  const struct {
    const char* prefix;
    const char* rest;
  } cases[] = {
      {"QuillmarkDB = { game = { project = 18, [", "[long string]] = 1 } }"},
      {"x = [", "[x]]"},
      {"QuillmarkDB = { [", "true] = 1 }"},
      {"QuillmarkDB = { [  ", "key] = 1 }"},
      {"QuillmarkDB = { [ -- comment\n ", "x] = 1 }"},
      {"QuillmarkDB = { game = { project = 18 } } x = ", "- 5"},
      {"QuillmarkDB = { game = { project = 18", ". } }"},
      {"x = 'a' ", ".. 'b'"},
      {"x = ", "-"},
      {"x = ", "-."},
      {"QuillmarkDB = { [", ""},
      {"QuillmarkDB = { [ \n", ""},
      {"Other = { -inf", "-"},
      {"QuillmarkDB", ".game = { project = 18 }"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(c.prefix) + c.rest;
    try {
      probeSavedData(text);
      ADD_FAILURE() << "no failure for " << text;
    } catch (const BadNumberError& error) {
      std::size_t position = std::string_view(c.prefix).size();
      EXPECT_EQ(error.position(), position) << text;
      EXPECT_EQ(std::string(error.what()), "Bad number at " + std::to_string(position)) << text;
    }
  }
}

}  // namespace
}  // namespace quillmark
