/*
 * Decides whether an absolute path matches a slash-separated pattern or lies inside a folder, in
 * Windows or POSIX form. Both checks first split the path with cleanPathParts. That step refuses
 * relative paths, empty parts and dot parts outright instead of resolving them. Windows
 * comparisons use lower-cased text and accept either slash. Patterns always use "/" and are
 * matched part by part, with "**" spanning one or more parts.
 */
#include "config/path_pattern.hpp"

#include <string>

#include "config/wildcard.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits `text` at every separator, keeping empty parts.
std::vector<std::string_view> splitParts(std::string_view text, PathStyle style) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs to text.size() inclusive so that the last part is emitted; for example "a//b/"
  // gives "a", "", "b", "".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i], style)) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A "." or ".." part. Windows drops trailing dots and spaces from a part, so
// there ". ." and "..." climb the same way.
bool isDotPart(std::string_view part, PathStyle style) {
  if (style == PathStyle::Windows) {
    // Any part made only of dots and spaces counts here, for example ".", "...", ". ", and also a
    // part made only of spaces.
    return part.find_first_not_of(". ") == std::string_view::npos;
  }
  return part == "." || part == "..";
}

bool sameText(std::string_view a, std::string_view b, PathStyle style) {
  return style == PathStyle::Windows ? toLowerText(a) == toLowerText(b) : a == b;
}

bool matchParts(const std::vector<std::string_view>& pattern, std::size_t i,
                const std::vector<std::string_view>& path, std::size_t j, PathStyle style) {
  if (i == pattern.size()) return j == path.size();
  if (pattern[i] == "**") {
    for (std::size_t k = j + 1; k <= path.size(); ++k) {
      if (matchParts(pattern, i + 1, path, k, style)) return true;
    }
    return false;
  }
  // A plain pattern part needs a path part to match, so running out of path parts fails.
  if (j == path.size()) return false;
  bool partMatches = style == PathStyle::Windows
                         ? matchWildcard(toLowerText(pattern[i]), toLowerText(path[j]))
                         : matchWildcard(pattern[i], path[j]);
  return partMatches && matchParts(pattern, i + 1, path, j + 1, style);
}

}  // namespace

std::optional<std::vector<std::string_view>> cleanPathParts(std::string_view path,
                                                            PathStyle style) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  if (style == PathStyle::Windows) {
    // A Windows path must start with a drive letter, a colon and a separator. "C:\x" passes, while
    // "C:x", "\\server\share" and "x" fail.
    if (path.size() < 3 || !isAsciiLetter(path[0]) || path[1] != ':' ||
        !isSeparator(path[2], style)) {
      return std::nullopt;
    }
    // The drive, such as "C:", becomes the first part, so it compares like any other part against
    // a pattern's leading "C:".
    parts.push_back(path.substr(0, 2));
    path.remove_prefix(3);
  } else {
    if (path.empty() || path[0] != '/') return std::nullopt;
    // The empty first part stands for the POSIX root. It matches the empty first part that a
    // pattern starting with "/" splits into.
    parts.push_back({});
    path.remove_prefix(1);
  }
  // A bare root ("/" or "C:\") yields only its root part.
  if (path.empty()) return parts;
  for (std::string_view part : splitParts(path, style)) {
    // Doubled or trailing separators and dot parts reject the whole path; for example "/a/" and
    // "/a/../b" both fail.
    if (part.empty() || isDotPart(part, style)) return std::nullopt;
    parts.push_back(part);
  }
  return parts;
}

bool matchPathPattern(std::string_view pattern, std::string_view path, PathStyle style) {
  auto pathParts = cleanPathParts(path, style);
  if (!pathParts) return false;
  // Patterns are written with forward slashes only, whatever the style.
  return matchParts(splitParts(pattern, PathStyle::Posix), 0, *pathParts, 0, style);
}

bool pathWithinFolder(std::string_view path, std::string_view folder, PathStyle style) {
  auto pathParts = cleanPathParts(path, style);
  auto folderParts = cleanPathParts(folder, style);
  // A folder with more parts than the path cannot contain it, and a path equal to the folder
  // counts as within it.
  if (!pathParts || !folderParts || folderParts->size() > pathParts->size()) return false;
  // A root folder ("/" or "C:\") has one part, the root itself.
  for (std::size_t i = 0; i < folderParts->size(); ++i) {
    // Only the folder's parts are compared with the path's leading parts, case-insensitively on
    // Windows. So "C:\Games" contains "c:/games/x".
    if (!sameText((*folderParts)[i], (*pathParts)[i], style)) return false;
  }
  return true;
}

}  // namespace quillmark
