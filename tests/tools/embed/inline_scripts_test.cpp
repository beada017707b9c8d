/*
 * Checks the HTML scanner that returns the text of each inline script element, and the formatter
 * that turns a script's text into a CSP hash source. A table-driven test passes markup variants to
 * inlineScripts and compares the whole returned list, so both order and count matter. A second
 * test pins hashSource to one known digest.
 */
#include "tools/embed/inline_scripts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::embed {
namespace {

// One scanner input. `what` labels a failing case. `scripts` is the expected list in document
// order, and an empty list means no script may be reported.
struct ScanCase {
  const char* what;
  std::string html;
  std::vector<std::string> scripts;
};

TEST(InlineScripts, FindsTheExactTextOfEachInlineScript) {
  const ScanCase cases[] = {
        ScanCase{"white space and line breaks are part of the hashed text",
                 "<head><script>\n  start();\n</script></head>", {"\n  start();\n"}},
        ScanCase{"scripts with src are files, not inline scripts",
                 "<script type=\"module\" src=\"main.js\"></script><script>a()</script>"
                 "<script SRC=x.js></script><script defer src = 'y.js'></script>",
                 {"a()"}},
        ScanCase{"an attribute whose value mentions src is still inline",
                 "<script type=\"module\" data-x=\"src=main.js\">b()</script>"
                 "<script data-src='z'>c()</script>",
                 {"b()", "c()"}},
        ScanCase{"tag names in any case; elements whose name only starts with script are not scripts",
                 "<SCRIPT>d()</ScRiPt><scripts>no</scripts><noscript>no</noscript>", {"d()"}},
        ScanCase{"a > inside a quoted attribute does not end the tag",
                 "<script data-a=\"x>y\">e()</script>", {"e()"}},
        ScanCase{"commented-out scripts do not count",
                 "<!-- <script>old()</script> --><script>f()</script>", {"f()"}},
        ScanCase{"an empty inline script is still a script", "<script></script>", {""}},
        ScanCase{"an unterminated script is ignored", "<script>g()", {}},
        ScanCase{"non-ASCII text keeps its bytes", "<p>\xC3\x84</p><script>h('\xC3\xA9')</script>",
                 {"h('\xC3\xA9')"}}};
  // EXPECT_EQ on the vectors checks count, order and exact bytes at once. `what` is streamed so
  // that a failure names its case.
  for (const ScanCase& c : cases) EXPECT_EQ(inlineScripts(c.html), c.scripts) << c.what;
}

// The expected value is the base64 digest with a sha256- prefix, wrapped in single quotes, which
// is the form a script-src directive takes.
TEST(HashSource, IsTheBase64Sha256InCspForm) {
  // Known answer: SHA-256 of "abc".
  EXPECT_EQ(hashSource("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

}  // namespace
}  // namespace quillmark::embed
