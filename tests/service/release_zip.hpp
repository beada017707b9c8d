// Writes a zip archive in memory, the way release archives are packed: each
// entry deflated, in the order given, with a fixed time so that the same
// entries always give the same bytes (and so the same checksum). Names are
// written exactly as given, unsafe ones included, so that hostile archives can
// be made too.
#pragma once

#include <string>
#include <vector>

namespace quillmark::devservice {

struct ZipEntry {
  std::string name;  // a name ending in "/" is a folder entry
  std::string data;
};

// Throws std::runtime_error when libzip fails.
std::string writeZip(const std::vector<ZipEntry>& entries);

}  // namespace quillmark::devservice
