// What the file port tells about a path (FileStatus, from stat and lstat) and
// about one entry of a folder listing (DirEntry). Plain data; nothing else of
// the host's answer is passed on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

struct FileStatus {
  bool isFile = false;
  bool isDirectory = false;
  bool isSymlink = false;
  std::uint64_t size = 0;
  // Milliseconds since 1970-01-01 UTC, or none when the host cannot tell.
  std::optional<std::int64_t> mtime;

  bool operator==(const FileStatus&) const = default;
};

// An entry as the listing sees it: a link is reported as a link, not as what
// it points to.
struct DirEntry {
  std::string name;
  bool isFile = false;
  bool isDirectory = false;
  bool isSymlink = false;

  bool operator==(const DirEntry&) const = default;
};

}  // namespace quillmark
