/*
 * Reads two text files. The flavor file's value is its second non-blank line, trimmed. The build
 * file is a pipe-separated table whose first non-blank line is the header, and parseBuildInfo maps
 * each Product to its Version. Both parsers first split the text into non-blank lines.
 */
#include "ui/game/discovery_files.hpp"

#include <algorithm>
#include <vector>

namespace quillmark {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The lines that hold more than white space, a carriage return before a line
// feed being part of the break.
std::vector<std::string_view> nonBlankLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // `<=` also reads the text after the last break. "a\n" yields "a" plus an empty last line, which
  // is dropped; empty text yields one empty line, also dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    bool broken = end != std::string_view::npos;
    if (!broken) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A '\r' is removed only before a '\n'; a final unbroken line keeps it.
    if (broken && line.ends_with('\r')) line.remove_suffix(1);
    if (!trim(line).empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Cells are not trimmed. "a||b" gives three cells with an empty middle one, and a line with no '|'
// is a single cell.
std::vector<std::string_view> cells(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = line.find('|', start);
    if (end == std::string_view::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

// The header cell's name: the text before its type ("Version!STRING:0"), trimmed.
std::string_view columnName(std::string_view cell) { return trim(cell.substr(0, cell.find('!'))); }

std::optional<std::size_t> findColumn(const std::vector<std::string_view>& header,
                                      std::string_view name) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (columnName(header[i]) == name) return i;
  }
  return std::nullopt;
}

std::string_view cellAt(const std::vector<std::string_view>& row, std::size_t column) {
  return column < row.size() ? row[column] : std::string_view();
}

}  // namespace

std::optional<std::string> parseFlavorInfo(std::string_view text) {
  std::vector<std::string_view> lines = nonBlankLines(text);
  if (lines.size() < 2) return std::nullopt;
  return std::string(trim(lines[1]));
}

BuildTable parseBuildInfo(std::string_view text) {
  BuildTable table;
  std::vector<std::string_view> lines = nonBlankLines(text);
  if (lines.size() < 2) return table;
  std::vector<std::string_view> header = cells(lines[0]);
  std::optional<std::size_t> product = findColumn(header, "Product");
  std::optional<std::size_t> version = findColumn(header, "Version");
  std::optional<std::size_t> active = findColumn(header, "Active");
  // Product and Version are required; without Active, rows keep their file order.
  if (!product || !version) return table;

  std::vector<std::vector<std::string_view>> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(cells(lines[i]));
  if (active) {
    // Rows whose Active cell is exactly "1" move to the front in file order. If product P has an
    // inactive row first and an active row later, the active row's version wins.
    std::stable_partition(rows.begin(), rows.end(),
                          [&](const auto& row) { return cellAt(row, *active) == "1"; });
  }
  for (const auto& row : rows) {
    std::string_view name = trim(cellAt(row, *product));
    std::string_view value = trim(cellAt(row, *version));
    // Rows with an empty name or version are skipped, and only the first version met for each
    // product is kept.
    if (!name.empty() && !value.empty() && !table.contains(name)) {
      table.emplace(std::string(name), std::string(value));
    }
  }
  return table;
}

}  // namespace quillmark
