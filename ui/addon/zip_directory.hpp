// The names in a zip archive's central directory, read from its bytes as they
// are stored. libzip reads a name its own way (it turns a NUL into a blank and
// can take the name from an extra field), and other unzippers read the stored
// bytes, so the release check holds libzip's view against this one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct StoredName {
  std::string bytes;
  bool utf8 = false;  // the entry's flag that its name is UTF-8

  bool operator==(const StoredName&) const = default;
};

// Where the end-of-central-directory record lies: the last one whose comment
// runs exactly to the end of the bytes; none when there is no such record.
std::optional<std::size_t> findEndRecord(std::string_view archive);

// The names of the directory's entries in its order, or none when there is no
// end record or the directory does not lie whole where the record says. A
// directory that needs the Zip64 records (past 65,535 entries or 4 GiB) is not
// read.
std::optional<std::vector<StoredName>> readStoredNames(std::string_view archive);

}  // namespace quillmark
