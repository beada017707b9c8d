#include "platform/page_files.hpp"

#include "tests/support/asset_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

using testing::AssetTable;

class PageFilesTest : public ::testing::Test {
 protected:
  PageFilesTest() {
    table.addFile("/index.html", page);
    table.addFile("/other.html", "<p>other</p>");
    table.addFile("/main.js", "export {};");
    table.addFile("/fonts/display.woff2", binary);
    table.addFile("/empty.txt", "");
    table.addScriptFileHash("'sha256-FILE='");
    table.addInlineScriptHashes("/index.html", {"'sha256-INLINE='"});
  }

  std::string page = "<!doctype html><script>go()</script>";
  std::string binary = std::string("\0\x01\xff\x80woff", 8);
  AssetTable table;
  const std::string policy = "default-src 'self'; style-src 'self' 'unsafe-inline'";
};

TEST_F(PageFilesTest, ServesEachFileDecompressedWithItsContentType) {
  PageFiles files(table.assets(), policy);
  struct Case {
    const char* path;
    std::string bytes;
    const char* type;
  };
  for (const Case& c : {Case{"/index.html", page, "text/html"},
                        Case{"/", page, "text/html"},
                        Case{"/main.js", "export {};", "text/javascript"},
                        Case{"/fonts/display.woff2", binary, "font/woff2"},
                        Case{"/empty.txt", "", "text/plain"}}) {
    auto file = files.find(c.path);
    ASSERT_TRUE(file.has_value()) << c.path;
    EXPECT_EQ(file->bytes, c.bytes) << c.path;
    EXPECT_EQ(file->contentType, c.type) << c.path;
  }
}

TEST_F(PageFilesTest, APageGetsItsOwnInlineHashesAndEveryFileTheScriptFileHashes) {
  PageFiles files(table.assets(), policy);
  EXPECT_EQ(files.find("/index.html")->policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'sha256-FILE=' 'sha256-INLINE='");
  EXPECT_EQ(files.find("/other.html")->policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-FILE='");
  EXPECT_EQ(files.find("/main.js")->policy, files.find("/other.html")->policy);
}

TEST_F(PageFilesTest, UnknownPathsAreNotFound) {
  PageFiles files(table.assets(), policy);
  for (const char* path : {"/missing.html", "index.html", "/index.html/", "/INDEX.HTML", "",
                           "/fonts", "/%69ndex.html"}) {
    EXPECT_FALSE(files.find(path).has_value()) << path;
  }
}

TEST_F(PageFilesTest, ADamagedFileIsAnErrorNotWrongBytes) {
  static const EmbeddedFile damaged[] = {{"/index.html", "not brotli at all", 40}};
  EmbeddedTable assets{damaged, {}, {}};
  PageFiles files(assets, policy);
  EXPECT_THROW(files.find("/index.html"), std::runtime_error);

  // Good data with the wrong size recorded is damaged too.
  const EmbeddedFile& good = table.assets().files[0];
  const EmbeddedFile wrongSize[] = {{good.path, good.compressed, good.size + 1}};
  EmbeddedTable wrongAssets{wrongSize, {}, {}};
  PageFiles files2(wrongAssets, policy);
  EXPECT_THROW(files2.find("/index.html"), std::runtime_error);
}

}  // namespace
}  // namespace quillmark
