/*
 * Gathers the bytes of every served file the sources name. A source starting with "/" and holding
 * "=" serves one file at that path; any other source must be a folder, walked recursively. A
 * shared map from served path to origin catches two sources serving the same path, and the result
 * is sorted by path.
 */
#include "tools/embed/asset_sources.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace quillmark::embed {

namespace {

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The regular-file test also refuses folders and other non-files that the stream may still have
  // opened.
  if (!in || !fs::is_regular_file(file)) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Served path to the file it comes from, so that a clash names both.
using Origins = std::map<std::string, std::string>;

void add(std::vector<Asset>& assets, Origins& origins, std::string path, const fs::path& file) {
  // emplace keeps the first origin on a clash, so the message can name both files.
  auto [at, fresh] = origins.emplace(path, file.string());
  if (!fresh) {
    throw std::runtime_error(path + " is served twice: from " + at->second + " and from " +
                             file.string());
  }
  assets.push_back({std::move(path), readFile(file)});
}

}  // namespace

std::vector<Asset> collectAssets(const std::vector<std::string>& sources) {
  std::vector<Asset> assets;
  Origins origins;
  for (const std::string& source : sources) {
    std::size_t equals = source.find('=');
    // Split at the first "=", so the served path cannot hold one but the file path can. For
    // example, "/app.js=build/out/app.js" serves build/out/app.js at /app.js.
    if (source.starts_with('/') && equals != std::string::npos) {
      add(assets, origins, source.substr(0, equals), source.substr(equals + 1));
      continue;
    }
    if (!fs::is_directory(source)) {
      throw std::runtime_error(source + " is neither a folder nor \"<path>=<file>\"");
    }
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
      if (!entry.is_regular_file()) continue;
      // Example: folder "web" holding web/css/a.css serves it at "/css/a.css", with forward
      // slashes on every platform.
      add(assets, origins, "/" + fs::relative(entry.path(), source).generic_string(), entry.path());
    }
  }
  // Sorting makes the order independent of the source order and the directory walk order.
  std::sort(assets.begin(), assets.end(),
            [](const Asset& a, const Asset& b) { return a.path < b.path; });
  return assets;
}

}  // namespace quillmark::embed
