/*
 * Checks that mergeIconStyles joins the per-weight icon sheets into one stylesheet. Each
 * @font-face keeps only its WOFF2 source and every other rule passes through unchanged. It also
 * checks that a sheet without a usable face throws. The local sheet helper builds one weight in
 * the package's layout, with three sources and one icon rule.
 */
#include "tools/icon-font/icon_font_styles.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark::iconfont {
namespace {

// The shape of one weight's sheet in the icon package.
std::string sheet(const std::string& family, const std::string& file, const std::string& cls) {
  // `family` names the font, `file` is the stem of its font files and `cls` is the weight class.
  // The acorn rule stands in for every icon rule and must survive verbatim.
  return "@font-face {\n  font-family: \"" + family + "\";\n  src:\n    url(\"./" + file +
         ".woff2\") format(\"woff2\"),\n    url(\"./" + file + ".woff\") format(\"woff\"),\n    url(\"./" +
         file + ".ttf\") format(\"truetype\");\n  font-display: block;\n}\n\n." + cls +
         " { font-family: \"" + family + "\" !important; }\n." + cls + ".ph-acorn:before {\n  content: \"\\eb9a\";\n}\n";
}

TEST(MergeIconStyles, KeepsOnlyTheWoff2SourceOfEachWeightAndEveryRule) {
  std::string merged = mergeIconStyles({sheet("Phosphor", "Phosphor", "ph"),
                                        sheet("Phosphor-Fill", "Phosphor-Fill", "ph-fill")});
  // The three-line src list collapses to a single woff2 url, the weights stay in input order, and
  // the class and icon rules keep their exact text.
  EXPECT_EQ(merged,
            "@font-face {\n  font-family: \"Phosphor\";\n  src: url(\"./Phosphor.woff2\") format(\"woff2\");\n"
            "  font-display: block;\n}\n\n.ph { font-family: \"Phosphor\" !important; }\n"
            ".ph.ph-acorn:before {\n  content: \"\\eb9a\";\n}\n"
            "@font-face {\n  font-family: \"Phosphor-Fill\";\n  src: url(\"./Phosphor-Fill.woff2\") format(\"woff2\");\n"
            "  font-display: block;\n}\n\n.ph-fill { font-family: \"Phosphor-Fill\" !important; }\n"
            ".ph-fill.ph-acorn:before {\n  content: \"\\eb9a\";\n}\n");
}

TEST(MergeIconStyles, RefusesAWeightWhoseGlyphsCouldNotShow) {
  const char* noWoff2 = "@font-face { font-family: X; src: url(x.woff) format(\"woff\"); }";
  const char* noSource = "@font-face { font-family: X; } .x { src: url(x.woff2) format(\"woff2\"); }";
  // Each bad sheet follows a good one, so the throw must come from checking every sheet. The bad
  // sheets are a face with no woff2, a woff2 url outside any @font-face, and a sheet with no face
  // at all.
  for (const char* bad : {noWoff2, noSource, ".ph { font-family: X; }"}) {
    EXPECT_THROW(mergeIconStyles({sheet("Phosphor", "Phosphor", "ph"), bad}), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace quillmark::iconfont
