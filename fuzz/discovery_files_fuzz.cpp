// Feeds arbitrary text to the parsers of the game's discovery files, which any
// program on the computer can write, and checks what detection relies on: a
// flavor and every product and version are non-empty single trimmed cells, and
// a carriage return before each line feed changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/game/discovery_files.hpp"

namespace {

using namespace quillmark;

void check(bool holds) {
  if (!holds) std::abort();
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isCell(std::string_view text, bool mayHoldBar) {
  return !text.empty() && !isBlank(text.front()) && !isBlank(text.back()) &&
         text.find('\n') == std::string_view::npos &&
         (mayHoldBar || text.find('|') == std::string_view::npos);
}

// The text without carriage returns, and the same with one before every line feed.
std::string withoutCarriageReturns(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

std::string withWindowsLineBreaks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto flavor = parseFlavorInfo(text);
  if (flavor) check(isCell(*flavor, true));
  BuildTable builds = parseBuildInfo(text);
  for (const auto& [product, version] : builds) {
    check(isCell(product, false));
    check(isCell(version, false));
  }

  std::string plain = withoutCarriageReturns(text);
  std::string windows = withWindowsLineBreaks(plain);
  check(parseFlavorInfo(plain) == parseFlavorInfo(windows));
  check(parseBuildInfo(plain) == parseBuildInfo(windows));
  return 0;
}
