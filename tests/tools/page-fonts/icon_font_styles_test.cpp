/*
 * Checks reduceIconStyles, which cuts the per-weight icon sheets down to what the page draws. It
 * keeps each face with its WOFF2 source only, each weight's base rule, and only the icon rules
 * named by the requested (class, icon) pairs. Alongside the CSS it returns, per input sheet, the
 * code points those kept rules carry. A second test lists each input that must throw rather than
 * leave a glyph blank.
 */
#include "tools/page-fonts/icon_font_styles.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark::pagefonts {
namespace {

// The shape of one weight's sheet in the icon package: its face, its base
// rule, and a rule for each icon of the set.
std::string sheet(const std::string& family, const std::string& cls) {
  // Every sheet has three icon rules, so a test can tell kept rules from dropped ones. The comment
  // inside the base rule must come through verbatim.
  return "@font-face {\n  font-family: \"" + family + "\";\n  src:\n    url(\"./" + family +
         ".woff2\") format(\"woff2\"),\n    url(\"./" + family + ".woff\") format(\"woff\"),\n    url(\"./" +
         family + ".ttf\") format(\"truetype\");\n  font-display: block;\n}\n\n." + cls +
         " {\n  /* use !important */\n  font-family: \"" + family + "\" !important;\n}\n\n." + cls +
         ".ph-acorn:before {\n  content: \"\\eb9a\";\n}\n." + cls + ".ph-minus:before {\n  content: \"\\e32a\";\n}\n." +
         cls + ".ph-x:before {\n  content: \"\\e4f6\";\n}\n";
}

TEST(ReduceIconStyles, KeepsTheWoff2SourceTheBaseRuleAndTheRulesOfTheGlyphsDrawn) {
  // Each pair is (weight class, icon name without the ph- prefix). The regular weight asks for x
  // only; the bold weight asks for minus and x.
  ReducedIconStyles reduced = reduceIconStyles({sheet("Phosphor", "ph"), sheet("Phosphor-Bold", "ph-bold")},
                                               {{"ph", "x"}, {"ph-bold", "minus"}, {"ph-bold", "x"}});
  EXPECT_EQ(reduced.css,
            "@font-face {\n  font-family: \"Phosphor\";\n  src: url(\"./Phosphor.woff2\") format(\"woff2\");\n"
            "  font-display: block;\n}\n\n.ph {\n  /* use !important */\n  font-family: \"Phosphor\" !important;\n}\n\n"
            ".ph.ph-x:before {\n  content: \"\\e4f6\";\n}\n"
            "@font-face {\n  font-family: \"Phosphor-Bold\";\n  src: url(\"./Phosphor-Bold.woff2\") format(\"woff2\");\n"
            "  font-display: block;\n}\n\n.ph-bold {\n  /* use !important */\n  font-family: \"Phosphor-Bold\" !important;\n}\n\n"
            ".ph-bold.ph-minus:before {\n  content: \"\\e32a\";\n}\n.ph-bold.ph-x:before {\n  content: \"\\e4f6\";\n}\n");
  // codePoints has one entry per sheet in input order. The regular weight yields only \e4f6 from
  // its x rule; the bold weight yields \e32a and \e4f6.
  ASSERT_EQ(reduced.codePoints.size(), 2u);
  EXPECT_EQ(reduced.codePoints[0], std::vector<char32_t>{0xe4f6});
  EXPECT_EQ(reduced.codePoints[1], (std::vector<char32_t>{0xe32a, 0xe4f6}));
}

TEST(ReduceIconStyles, RefusesWhatWouldLeaveAGlyphBlank) {
  struct Case {
    const char* what;
    std::vector<std::string> sheets;
    std::vector<GlyphClasses> glyphs;
  };
  const std::string good = sheet("Phosphor", "ph");
  // The last two cases fail on the requested rule itself: a content value with no escape gives no
  // code point, and a rule without a closing brace is never complete.
  const std::vector<Case> cases = {
      {"a face without WOFF2", {good, "@font-face { font-family: X; src: url(x.woff) format(\"woff\"); }"}, {}},
      {"a face without a source", {good, "@font-face { font-family: X; } .x { src: url(x.woff2) format(\"woff2\"); }"}, {}},
      {"a sheet without a face", {good, ".ph { font-family: X; }"}, {}},
      {"a glyph the set lacks", {good}, {{"ph", "no-such-icon"}}},
      {"a glyph of a weight not given", {good}, {{"ph-fill", "x"}}},
      {"a rule without a code point", {good + ".ph.ph-bad:before { content: \"x\"; }\n"}, {{"ph", "bad"}}},
      {"a rule left open", {good + ".ph.ph-open:before { content: \"\\e000\";"}, {{"ph", "open"}}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(reduceIconStyles({c.sheets.begin(), c.sheets.end()}, c.glyphs), std::runtime_error) << c.what;
  }
}

}  // namespace
}  // namespace quillmark::pagefonts
