// A small embedded files table built at run time, for tests of what the window
// is served: files are Brotli-compressed as the build does it, and the script
// hashes are whatever the test declares (right or wrong).
#pragma once

#include "platform/embedded_files.hpp"

#include <deque>
#include <string>
#include <vector>

namespace quillmark::testing {

class AssetTable {
 public:
  void addFile(std::string path, const std::string& bytes);
  void addScriptFileHash(std::string hash);
  void addInlineScriptHashes(std::string page, std::vector<std::string> hashes);

  // Valid until the table changes or goes.
  const EmbeddedTable& assets();

 private:
  std::deque<std::string> texts_;  // stable storage behind the views
  std::vector<EmbeddedFile> files_;
  std::vector<std::string_view> scriptFileHashes_;
  std::deque<std::vector<std::string_view>> pageHashes_;
  std::vector<PageScriptHashes> pages_;
  EmbeddedTable assets_;
};

// "'sha256-…'" of the bytes.
std::string hashSourceOf(const std::string& script);

}  // namespace quillmark::testing
