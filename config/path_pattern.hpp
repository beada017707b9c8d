// Matching absolute paths against the glob patterns of the file grants. A pattern
// is written with forward slashes; `*` stands for any run of characters inside one
// path part and `**`, as a whole part, for one or more whole parts (so "X/**" is
// everything below X but not X itself). No other character is special.
//
// Only a clean absolute path can match: a relative path, an empty part (doubled or
// trailing separators), a "." or ".." part (on Windows also a part of only dots and
// spaces, which Windows reads as one) or a NUL character matches nothing, whatever
// the text around it, so a path never reaches a granted folder by climbing out of
// another.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quillmark {

// How paths are spelled. POSIX: "/" separates and letter case counts. Windows:
// "/" and "\" both separate, a path starts at a drive ("C:\"), and letter case does
// not count.
enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The parts of a clean absolute path, the root first: "" for a POSIX path, the
// drive ("C:") for a Windows one. None when the path is not clean and absolute.
std::optional<std::vector<std::string_view>> cleanPathParts(std::string_view path,
                                                            PathStyle style);

bool matchPathPattern(std::string_view pattern, std::string_view path, PathStyle style);

// Whether `path` is `folder` or lies below it; both must be clean absolute paths.
bool pathWithinFolder(std::string_view path, std::string_view folder, PathStyle style);

}  // namespace quillmark
