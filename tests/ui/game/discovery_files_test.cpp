/*
 * Checks the two readers of the launcher's discovery files. parseFlavorInfo takes the flavor code
 * from a folder's .flavor.info. parseBuildInfo turns the root's pipe-separated .build.info into a
 * table from product to version.
 */
#include "ui/game/discovery_files.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(ParseFlavorInfo, TakesTheSecondNonBlankLineTrimmed) {
  struct Case {
    const char* text;
    std::optional<std::string> flavor;
  };
  // Line ends may be CR LF, and leading blank lines are skipped. Only the second non-blank line
  // counts, so "second" in the third case is ignored. A header alone, a header followed only by
  // whitespace lines, or empty text gives nothing.
  const Case cases[] = {
      {"Product Flavor!STRING:0\r\nwowf\r\n", "wowf"},
      {"\n\n  Product Flavor!STRING:0 \n\t \n  wow_classic_era\t\n", "wow_classic_era"},
      {"header\nfirst\nsecond\n", "first"},
      {"Product Flavor!STRING:0\n", std::nullopt},
      {"Product Flavor!STRING:0\n \r\n\t\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseFlavorInfo(c.text), c.flavor) << c.text;
}

TEST(ParseBuildInfo, ReadsEachProductsVersion) {
  struct Case {
    const char* name;
    const char* text;
    BuildTable table;
  };
  // Columns are found by name, not position, and each header name is cut at its "!" type and
  // trimmed. Only one product's row survives: the first active row, or the first row if no row is
  // active. Rows with an empty or missing cell are dropped. A header missing Product or Version,
  // or spelling them in another letter case, yields an empty table. The " 1" case expects the
  // earlier row, so that cell does not count as active.
  const Case cases[] = {
      {"a file as the launcher writes it",
       "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\r\n"
       "eu|1|0a1b|1.15.7.61582|wow_classic_era\r\n"
       "eu|1|2c3d|1.63.0.1200|wowf\r\n",
       {{"wow_classic_era", "1.15.7.61582"}, {"wowf", "1.63.0.1200"}}},
      {"an active row beats an earlier inactive one",
       "Product!STRING:0|Version!STRING:0|Active!DEC:1\n"
       "wowf|1.62.0.1|0\n"
       "wowf|1.63.0.2|1\n",
       {{"wowf", "1.63.0.2"}}},
      {"the first of two active rows wins",
       "Product|Version|Active\nwowf|1.63.0.2|1\nwowf|1.64.0.3|1\n", {{"wowf", "1.63.0.2"}}},
      {"only an exact 1 is active",
       "Product|Version|Active\nwowf|1.62.0.1|0\nwowf|1.63.0.2| 1\n", {{"wowf", "1.62.0.1"}}},
      {"without an Active column the file order stands",
       "Product|Version\nwowf|1.62.0.1\nwowf|1.63.0.2\n", {{"wowf", "1.62.0.1"}}},
      {"header names are trimmed before the type, cells are trimmed",
       "  Product !STRING:0|\tVersion!STRING:0  \n  wowf  |  1.63.0.2 \n", {{"wowf", "1.63.0.2"}}},
      {"blank lines are passed over",
       "\n\nProduct|Version\n\n   \nwowf|1.63.0.2\n\n", {{"wowf", "1.63.0.2"}}},
      {"rows with an empty or missing cell give nothing",
       "Version|Product\n|wowf\n1.15.2\n1.63.0.2|  \n1.15.7|wow_classic_era\n",
       {{"wow_classic_era", "1.15.7"}}},
      {"a header without Version", "Product|Active\nwowf|1\n", {}},
      {"a header without Product", "Version|Active\n1.63.0.2|1\n", {}},
      {"column names match with their letter case", "product|version\nwowf|1.63.0.2\n", {}},
      {"a header alone", "Product|Version\n", {}},
      {"no text", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseBuildInfo(c.text), c.table) << c.name;
}

}  // namespace
}  // namespace quillmark
