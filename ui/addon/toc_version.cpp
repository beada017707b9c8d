/*
 * Finds the addon's version by cutting the text at every CR and LF and handing each line in turn
 * to versionOfLine; the first line it accepts gives the result, and text with no such line gives
 * none.
 */
#include "ui/addon/toc_version.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Accepts a line that starts with "##", then the word version in any letter case, then a colon,
// with blanks allowed before the word and the colon; the value is trimmed at both ends.
std::optional<std::string> versionOfLine(std::string_view line) {
  if (!line.starts_with("##")) return std::nullopt;
  std::string_view rest = skipBlanks(line.substr(2));
  if (rest.size() < 7 || toLowerText(rest.substr(0, 7)) != "version") return std::nullopt;
  rest = skipBlanks(rest.substr(7));
  if (!rest.starts_with(':')) return std::nullopt;
  rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::string_view value = skipBlanks(rest);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  // A line of blanks after the colon still holds one character of value.
  if (value.empty()) return std::string(rest.substr(rest.size() - 1));
  return std::string(value);
}

}  // namespace

std::optional<std::string> parseTocVersion(std::string_view text) {
  std::size_t start = 0;
  // Using <= also reads the empty last line after a final line break, which versionOfLine rejects.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (std::optional<std::string> version = versionOfLine(text.substr(start, end - start))) {
      return version;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace quillmark
