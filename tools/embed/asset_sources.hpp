// Where the embedded files come from. A source is a folder, whose files are
// served at their paths below it, or "<path>=<file>": one file served at a path
// of its own, so that files the build makes or the npm packages hold are
// embedded where they lie, without a copy in the source tree.
#pragma once

#include <string>
#include <vector>

namespace quillmark::embed {

struct Asset {
  std::string path;  // served path, with a leading "/"
  std::string bytes;
};

// Every file of the sources, sorted by served path. Throws std::runtime_error
// naming the source when a source cannot be read, is neither a folder nor a
// served path, or when two sources serve the same path.
std::vector<Asset> collectAssets(const std::vector<std::string>& sources);

}  // namespace quillmark::embed
