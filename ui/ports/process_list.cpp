#include "ui/ports/process_list.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

// Consumes `prefix` from the front of `text` when it is there.
bool take(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// `line` already lower-cased: "wow" ["classic"] ["b" | "t"] ["-64"] ".exe" in quotes.
bool isQuotedClientImage(std::string_view line) {
  if (!take(line, "\"wow")) return false;
  take(line, "classic");
  if (!take(line, "b")) take(line, "t");
  take(line, "-64");
  return take(line, ".exe\"");
}

bool isGameLine(std::string_view line) {
  return take(line, "World of Warcraft") && line.substr(0, 9) != " Launcher";
}

template <typename Test>
bool anyLine(std::string_view output, Test test) {
  std::size_t start = 0;
  for (;;) {
    if (test(output.substr(start))) return true;
    std::size_t brk = output.find_first_of("\r\n", start);
    if (brk == std::string_view::npos) return false;
    start = brk + 1;
  }
}

}  // namespace

std::optional<ProcessListCommand> processListCommand(std::string_view platform) {
  if (platform == "windows") return ProcessListCommand{"tasklist", {"/FO", "CSV", "/NH"}};
  if (platform == "macos") return ProcessListCommand{"ps", {"-axco", "command"}};
  return std::nullopt;
}

bool processListShowsGame(std::string_view platform, std::string_view output) {
  // Folding keeps a non-ASCII letter non-ASCII, so none stands for a letter of the name.
  if (platform == "windows") return anyLine(toLowerText(output), isQuotedClientImage);
  if (platform == "macos") return anyLine(output, isGameLine);
  return false;
}

}  // namespace quillmark
