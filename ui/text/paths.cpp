/*
 * Splits, joins, compares and finds the parent of paths that may use either separator. Every
 * function reads '/' and '\' alike. joinPath writes the separator that pathSeparatorOf picks from
 * the base. pathKey and relativeSegments compare through toLowerText, whose folding covers only
 * some scripts.
 */
#include "ui/text/paths.hpp"

#include "ui/text/text_case.hpp"

namespace quillmark {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWithDrive(std::string_view path) {
  return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':';
}

std::string_view trimTrailing(std::string_view path) {
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  return path;
}

std::string_view trimLeading(std::string_view path) {
  while (!path.empty() && isSeparator(path.front())) path.remove_prefix(1);
  return path;
}

}  // namespace

char pathSeparatorOf(std::string_view path) {
  // A drive letter wins over any slashes, so "C:/Games" still joins with backslashes.
  if (startsWithDrive(path)) return '\\';
  bool backslash = path.find('\\') != std::string_view::npos;
  bool slash = path.find('/') != std::string_view::npos;
  return backslash && !slash ? '\\' : '/';
}

std::string joinPath(std::string_view base, std::initializer_list<std::string_view> parts) {
  char separator = pathSeparatorOf(base);
  // A base made only of separators trims to empty, so joinPath("/", "etc") gives "/etc"; an empty
  // base gives the same.
  std::string out(trimTrailing(base));
  for (std::string_view part : parts) {
    part = trimTrailing(trimLeading(part));
    if (part.empty()) continue;
    out += separator;
    // Example: base "C:\Games\" and part "/WTF//Account/" give "C:\Games\WTF\Account".
    bool inRun = false;
    for (char c : part) {
      if (isSeparator(c)) {
        if (!inRun) out += separator;
        inRun = true;
      } else {
        out += c;
        inRun = false;
      }
    }
  }
  return out;
}

std::vector<std::string> pathSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last segment is added.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || isSeparator(path[i])) {
      if (i > start) segments.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return segments;
}

std::string baseName(std::string_view path) {
  auto segments = pathSegments(path);
  return segments.empty() ? std::string() : segments.back();
}

std::string parentPath(std::string_view path) {
  std::string_view trimmed = trimTrailing(path);
  std::size_t last = trimmed.find_last_of("/\\");
  std::string result;
  // Examples: "/usr/" gives "/", "name" gives "name", and "C:\Games" gives "C:", which the drive
  // rule below turns into "C:\".
  if (last == std::string_view::npos || last == 0) {
    result = !path.empty() && path.front() == '/' ? "/" : std::string(trimmed);
  } else {
    result = std::string(trimmed.substr(0, last));
  }
  if (result.size() == 2 && startsWithDrive(result)) result += '\\';
  return result;
}

std::string pathKey(std::string_view path, LetterCase letterCase) {
  std::string key(path);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  while (!key.empty() && key.back() == '/') key.pop_back();
  return letterCase == LetterCase::Fold ? toLowerText(key) : key;
}

std::optional<std::vector<std::string>> relativeSegments(std::string_view path,
                                                         std::string_view base) {
  // The keys keep letter case so that the returned segments keep the path's spelling; only the
  // comparison folds. Segments are compared literally, so "." and ".." are not resolved.
  auto pathParts = pathSegments(pathKey(path, LetterCase::Keep));
  auto baseParts = pathSegments(pathKey(base, LetterCase::Keep));
  if (baseParts.size() > pathParts.size()) return std::nullopt;
  for (std::size_t i = 0; i < baseParts.size(); ++i) {
    if (toLowerText(baseParts[i]) != toLowerText(pathParts[i])) return std::nullopt;
  }
  return std::vector<std::string>(pathParts.begin() + static_cast<std::ptrdiff_t>(baseParts.size()),
                                  pathParts.end());
}

}  // namespace quillmark
