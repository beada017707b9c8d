/*
 * Tests PageFiles, which serves the files of an asset table by exact path, each decompressed, with
 * a content type and a security policy text built for that file. The fixture fills an AssetTable
 * with pages, a script, binary and empty files and script hashes, then each test hands
 * `table.assets()` and `policy` to a fresh PageFiles and asks `find()` for paths. A path that is
 * not stored comes back empty, while stored bytes that fail to decompress make `find()` throw.
 */
#include "platform/page_files.hpp"

#include "tests/support/host/asset_table.hpp"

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
    table.addFile("/big.css", big);
    table.addFile("/empty.txt", "");
    // This hash is expected in every file's script-src, pages and non-pages alike.
    table.addScriptFileHash("'sha256-FILE='");
    // Inline hashes belong to one page only: /other.html has none in its policy.
    table.addInlineScriptHashes("/index.html", {"'sha256-INLINE='"});
  }

  std::string page = "<!doctype html><script>go()</script>";
  // The length is given because the literal holds a NUL byte, and without it the string would end
  // at the first byte.
  std::string binary = std::string("\0\x01\xff\x80woff", 8);
  // That is 200001 bytes, with a last byte that differs, so a cut or padded result cannot pass as
  // equal.
  std::string big = std::string(200000, 'a') + "b";
  AssetTable table;
  SecurityPolicy policy{{{{"default-src", {"'self'"}}, {"style-src", {"'self'", "'unsafe-inline'"}}}},
                        {"style-src"},
                        {"main"}};
};

TEST_F(PageFilesTest, ServesEachFileDecompressedWithItsContentType) {
  PageFiles files(table.assets(), policy);
  struct Case {
    const char* path;
    std::string bytes;
    const char* type;
  };
  // "/" is served as /index.html, and the empty file is found with empty bytes rather than
  // reported missing.
  for (const Case& c : {Case{"/index.html", page, "text/html"}, Case{"/", page, "text/html"},
                        Case{"/main.js", "export {};", "text/javascript"},
                        Case{"/fonts/display.woff2", binary, "font/woff2"},
                        Case{"/big.css", big, "text/css"}, Case{"/empty.txt", "", "text/plain"}}) {
    auto file = files.find(c.path);
    ASSERT_TRUE(file.has_value()) << c.path;
    EXPECT_EQ(file->bytes, c.bytes) << c.path;
    EXPECT_EQ(file->contentType, c.type) << c.path;
  }
}

TEST_F(PageFilesTest, APageGetsItsOwnInlineHashesAndEveryFileTheScriptFileHashes) {
  PageFiles files(table.assets(), policy);
  // The order is the declared directives, then script-src starting with 'self', the script-file
  // hashes, then the page's own inline hashes.
  EXPECT_EQ(files.find("/index.html")->policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'sha256-FILE=' 'sha256-INLINE='");
  EXPECT_EQ(files.find("/other.html")->policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-FILE='");
  // A non-page file gets the same policy as a page with no inline hashes.
  EXPECT_EQ(files.find("/main.js")->policy, files.find("/other.html")->policy);
}

TEST_F(PageFilesTest, UnknownPathsAreNotFound) {
  PageFiles files(table.assets(), policy);
  // Matching is exact: no relative path, trailing slash, case folding, folder lookup or percent
  // decoding finds the page.
  for (const char* path : {"/missing.html", "index.html", "/index.html/", "/INDEX.HTML", "",
                           "/fonts", "/%69ndex.html"}) {
    EXPECT_FALSE(files.find(path).has_value()) << path;
  }
}

TEST_F(PageFilesTest, ADamagedFileIsAnErrorNotWrongBytes) {
  // A real stored form, so the cut and lengthened copies start out as valid compressed data.
  std::string_view stored = table.assets().files.at("/big.css");
  AssetTable damaged;
  damaged.addStoredFile("/garbage.css", "not brotli at all");
  damaged.addStoredFile("/cut.css", std::string(stored.substr(0, stored.size() / 2)));
  damaged.addStoredFile("/trailing.css", std::string(stored) + "extra");
  PageFiles files(damaged.assets(), policy);
  for (const char* path : {"/garbage.css", "/cut.css", "/trailing.css"}) {
    // Each damage is an exception, never a short or padded result.
    EXPECT_THROW(files.find(path), std::runtime_error) << path;
  }
}

}  // namespace
}  // namespace quillmark
