// Embedded files built at run time, for tests of what the window is served:
// files are Brotli-compressed as the build does it, and the script hashes are
// whatever the test declares (right or wrong).
#pragma once

#include "config/application_context.hpp"

#include <deque>
#include <string>
#include <vector>

namespace quillmark::testing {

class AssetTable {
 public:
  void addFile(std::string path, const std::string& bytes);
  // Stores `bytes` as they are, compressed or not.
  void addStoredFile(std::string path, std::string bytes);
  void addScriptFileHash(std::string hash) { assets_.scriptHashes.push_back(std::move(hash)); }
  void addInlineScriptHashes(std::string page, std::vector<std::string> hashes) {
    assets_.inlineScriptHashes[std::move(page)] = std::move(hashes);
  }

  // Valid as long as the table.
  const EmbeddedAssets& assets() const { return assets_; }

 private:
  std::deque<std::string> stored_;  // stable storage behind the views
  EmbeddedAssets assets_;
};

// "'sha256-…'" of the bytes.
std::string hashSourceOf(const std::string& script);

}  // namespace quillmark::testing
