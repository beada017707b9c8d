#include "tools/embed/asset_sources.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillmark::embed {
namespace {

namespace fs = std::filesystem;

class AssetSourcesTest : public ::testing::Test {
 protected:
  // Creates missing parent folders first and writes in binary so NUL bytes pass through; returns
  // the full path for use in sources.
  std::string write(const std::string& relative, const std::string& bytes) {
    fs::path file = fs::path(dir.path()) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  static std::vector<std::pair<std::string, std::string>> served(const std::vector<Asset>& assets) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Asset& asset : assets) out.emplace_back(asset.path, asset.bytes);
    return out;
  }

  static std::string failureOf(const std::vector<std::string>& sources) {
    try {
      collectAssets(sources);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    // A text no real message has, so a case that should throw but does not fails the comparison.
    return "no failure";
  }

  testing::TempDir dir;
};

TEST_F(AssetSourcesTest, FoldersServeTheirTreeAndSingleFilesServeAtTheirOwnPath) {
  write("page/index.html", "<p>");
  // Two bytes, one of them NUL, to show content passes through unchanged.
  write("page/fonts/a.woff2", std::string("\0\1", 2));
  std::string staged = write("npm/pkg/files/b.woff2", "b");
  std::string made = write("gen/icon.ico", "ico");

  auto assets = collectAssets({dir.path() + "/page", "/fonts/b.woff2=" + staged, "/favicon.ico=" + made});
  // The expected order is by served path, not by the order of sources: /favicon.ico comes first
  // though given last.
  EXPECT_EQ(served(assets), (std::vector<std::pair<std::string, std::string>>{
                                {"/favicon.ico", "ico"},
                                {"/fonts/a.woff2", std::string("\0\1", 2)},
                                {"/fonts/b.woff2", "b"},
                                {"/index.html", "<p>"}}));
}

TEST_F(AssetSourcesTest, RefusesSourcesThatCannotBeEmbeddedAsTheyAre) {
  std::string page = write("page/index.html", "<p>");
  std::string other = write("other.html", "<div>");
  const std::string folder = dir.path() + "/page";
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    std::string failure;
  };
  // Each case expects the exact message; a clash names both files, and a missing folder and a path
  // without its leading slash give the same form of message.
  const Case cases[] = {
      {"a path served by a folder and a file", {folder, "/index.html=" + other},
       "/index.html is served twice: from " + page + " and from " + other},
      {"a missing file", {"/a.css=" + dir.path() + "/missing.css"},
       "cannot read " + dir.path() + "/missing.css"},
      {"a folder given as the file", {"/a.css=" + folder}, "cannot read " + folder},
      {"a missing folder", {dir.path() + "/none"},
       dir.path() + "/none is neither a folder nor \"<path>=<file>\""},
      {"a served path without its slash", {"a.css=" + other},
       "a.css=" + other + " is neither a folder nor \"<path>=<file>\""},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.sources), c.failure) << c.what;
}

}  // namespace
}  // namespace quillmark::embed
