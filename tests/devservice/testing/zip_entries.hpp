// Reads a zip archive in memory with libzip: the entries' names and contents
// in archive order, or none when the bytes are not a readable zip.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmark::devservice::testing {

using ZipContents = std::vector<std::pair<std::string, std::string>>;

std::optional<ZipContents> zipEntries(const std::string& bytes);

// The content of the entry of that name, or none.
std::optional<std::string> zipEntry(const ZipContents& contents, const std::string& name);

}  // namespace quillmark::devservice::testing
