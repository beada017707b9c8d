// Path operations with one set of rules for Windows and POSIX paths. The
// interface builds and compares every game-folder path with these, so a
// Windows path ("C:\Games\World of Warcraft") and a POSIX one behave alike.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// A backslash when the path starts with a drive letter and a colon, or holds a
// backslash and no forward slash; else a forward slash.
char pathSeparatorOf(std::string_view path);

// The base without its trailing separators, then each non-empty part (without
// its leading and trailing separators, inner runs of separators turned into the
// base's separator) after one separator.
std::string joinPath(std::string_view base, std::initializer_list<std::string_view> parts);

template <typename... Parts>
std::string joinPath(std::string_view base, const Parts&... parts) {
  return joinPath(base, {std::string_view(parts)...});
}

// The path split at runs of either separator, empty pieces dropped.
std::vector<std::string> pathSegments(std::string_view path);

// The last segment, or empty text.
std::string baseName(std::string_view path);

// The path without trailing separators, cut before its last separator. A path
// with no separator (or only a leading one) gives "/" when it starts with "/"
// and itself otherwise; a bare drive ("C:") gets a backslash.
std::string parentPath(std::string_view path);

enum class LetterCase { Fold, Keep };

// The comparison form: backslashes become forward slashes, trailing slashes go,
// and the letter case is folded unless kept.
std::string pathKey(std::string_view path, LetterCase letterCase = LetterCase::Fold);

// The segments of `path` below `base`, when the base's segments equal the
// path's first segments without regard to letter case; else none.
std::optional<std::vector<std::string>> relativeSegments(std::string_view path,
                                                         std::string_view base);

}  // namespace quillmark
