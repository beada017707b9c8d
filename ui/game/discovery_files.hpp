// The game's two discovery files. Each flavor folder holds ".flavor.info",
// whose second non-blank line is the product code of that edition ("wowf",
// "wow_classic_era"); the install root holds ".build.info", a table of cells
// separated by "|" with a header row, giving each product's installed version.
// Both parsers are pure and accept any text: what they cannot use gives none
// or an empty table.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// Product code to version.
using BuildTable = std::map<std::string, std::string, std::less<>>;

// The second of the trimmed non-empty lines, or none when there are fewer.
std::optional<std::string> parseFlavorInfo(std::string_view text);

// The version of each product. A row whose "Active" cell is "1" wins over an
// inactive one; otherwise the first row of a product wins. Empty without a
// header naming both "Product" and "Version" or without any row.
BuildTable parseBuildInfo(std::string_view text);

}  // namespace quillmark
