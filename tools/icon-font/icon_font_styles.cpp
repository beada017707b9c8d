/*
 * Rewrites each style sheet so that every @font-face's src lists only its WOFF2 entry, copies all
 * other text unchanged, and joins the sheets. trimFaces copies the sheet up to each "src:",
 * appends the chosen entry, and resumes at the value's end. The ";" and the rest of the face then
 * follow untouched.
 */
#include "tools/icon-font/icon_font_styles.hpp"

#include <stdexcept>

namespace quillmark::iconfont {

namespace {

constexpr std::string_view kFace = "@font-face";

// The one WOFF2 entry of a `src` list: "url(...) format("woff2")".
std::string woff2Source(std::string_view sources) {
  std::size_t start = 0;
  while (start < sources.size()) {
    // Splits on commas, trims each entry, and returns the first one that names the woff2 format.
    std::size_t end = sources.find(',', start);
    if (end == std::string_view::npos) end = sources.size();
    std::string_view entry = sources.substr(start, end - start);
    std::size_t first = entry.find_first_not_of(" \t\r\n");
    std::size_t last = entry.find_last_not_of(" \t\r\n");
    if (first != std::string_view::npos) entry = entry.substr(first, last - first + 1);
    if (entry.find("format(\"woff2\")") != std::string_view::npos ||
        entry.find("format('woff2')") != std::string_view::npos) {
      return std::string(entry);
    }
    start = end + 1;
  }
  throw std::runtime_error("an icon font face has no WOFF2 source");
}

std::string trimFaces(std::string_view sheet) {
  std::string out;
  std::size_t at = 0;
  bool sawFace = false;
  for (std::size_t face; (face = sheet.find(kFace, at)) != std::string_view::npos;) {
    std::size_t close = sheet.find('}', face);
    std::size_t src = sheet.find("src:", face);
    // The src must lie inside this face's braces, or a later face's src would be taken.
    if (close == std::string_view::npos || src == std::string_view::npos || src > close) {
      throw std::runtime_error("an icon font face has no WOFF2 source");
    }
    std::size_t valueStart = src + 4;
    std::size_t valueEnd = sheet.find(';', valueStart);
    // A last declaration without ";" ends at the face's "}".
    if (valueEnd == std::string_view::npos || valueEnd > close) valueEnd = close;
    out += sheet.substr(at, valueStart - at);
    // Example: src: url(a.woff) format("woff"), url(a.woff2) format("woff2"); becomes src:
    // url(a.woff2) format("woff2");.
    out += " " + woff2Source(sheet.substr(valueStart, valueEnd - valueStart));
    at = valueEnd;
    sawFace = true;
  }
  if (!sawFace) throw std::runtime_error("an icon style sheet has no @font-face");
  out += sheet.substr(at);
  return out;
}

}  // namespace

std::string mergeIconStyles(const std::vector<std::string_view>& sheets) {
  std::string merged;
  for (std::string_view sheet : sheets) {
    // A newline between sheets keeps the last line of one sheet from running into the first line
    // of the next.
    if (!merged.empty() && merged.back() != '\n') merged += '\n';
    merged += trimFaces(sheet);
  }
  return merged;
}

}  // namespace quillmark::iconfont
