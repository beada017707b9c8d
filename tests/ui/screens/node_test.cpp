/*
 * Tests the Node builder and its HTML output. It covers escaping of text and attribute values,
 * repair of ill-formed UTF-8 and removal of NUL, void and boolean attribute forms, refusal of
 * unsafe tag and attribute names, and editing of classes and attributes.
 */
#include "ui/screens/node.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

TEST(NodeTest, TextsAndAttributeValuesCannotBreakOutOfTheirPlace) {
  struct Case {
    Node node;
    std::string html;
  };
  // Text escapes <, > and & but leaves quotes alone, while attribute values also escape the double
  // quote so a value cannot close its own attribute. An entity already in the input is escaped
  // again, so "&amp;" shows as literal text.
  const Case cases[] = {
      {el("p", {}, {text("<script>alert(1)</script> & co")}),
       "<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp; co</p>"},
      {el("p", {}, {text("say \"hi\"")}), "<p>say \"hi\"</p>"},
      {el("a", {{"title", "\" onclick=\"steal()"}}), "<a title=\"&quot; onclick=&quot;steal()\"></a>"},
      {el("img", {{"alt", "a > b & <c>"}}), "<img alt=\"a &gt; b &amp; &lt;c&gt;\">"},
      {el("span", {}, {text("&amp;")}), "<span>&amp;amp;</span>"},
  };
  for (const Case& c : cases) EXPECT_EQ(toHtml(c.node), c.html);
}

// A folder's name may be any bytes; the page and its bridge take only
// well-formed UTF-8, and a NUL would cut the page short.
TEST(NodeTest, TextsAndAttributeValuesAreWellFormedUtf8WithoutNul) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string shown;
  };
  // Each ill-formed byte becomes r and each NUL is dropped. The three bytes of the third case give
  // two r's: one for each bad byte, none for the NUL.
  const Case cases[] = {
      {"/home/wren/Games/_classic_\xE9ra_", "/home/wren/Games/_classic_" + r + "ra_"},
      {std::string("Bran\0noc", 8), "Brannoc"},
      {std::string("\xFF\0\xC3", 3), r + r},
      {"\xEF\xBB\xBF\xD8\xB9\xE2\x80\xAE", "\xEF\xBB\xBF\xD8\xB9\xE2\x80\xAE"},  // well-formed stays as it is
  };
  for (const Case& c : cases) {
    // The same cleaning applies on all three ways in: text, el's attribute list and setAttribute.
    EXPECT_EQ(text(c.bytes).ownText(), c.shown);
    EXPECT_EQ(el("p", {{"title", c.bytes}}).attribute("title"), c.shown);
    EXPECT_EQ(el("p").setAttribute("title", c.bytes).attribute("title"), c.shown);
  }
}

TEST(NodeTest, WritesElementsAttributesInOrderVoidAndBooleanForms) {
  Node tree = el("app-root", {},
                 {el("button", {{"type", "button"}, {"disabled", ""}}, {text("Go")}),
                  el("img", {{"src", "a.svg"}, {"alt", ""}}), el("br")});
  // An empty attribute value is written as the bare name, img and br get no closing tag, and
  // attributes keep the order they were given.
  EXPECT_EQ(toHtml(tree),
            "<app-root><button type=\"button\" disabled>Go</button><img src=\"a.svg\" alt><br></app-root>");
  // A void element takes no children.
  EXPECT_THROW(el("img").append(text("no")), std::invalid_argument);
}

TEST(NodeTest, RefusesNamesThatWouldNotBeSafeOrWellFormed) {
  // Tag names must be lowercase and non-empty, must have no spaces or symbols, must not start with
  // a digit or hyphen, and must not end with a hyphen. script and style are refused outright.
  for (const char* tag : {"script", "style", "", "Div", "a b", "p>", "x-", "-x", "1p"}) {
    EXPECT_THROW(el(tag), std::invalid_argument) << tag;
  }
  // Handler attributes such as onclick are refused, as are names with spaces, quotes, an equals
  // sign or capitals.
  for (const char* name : {"onclick", "onerror", "", "a b", "x=\"1\"", "Aria-label", "a\"b"}) {
    EXPECT_THROW(el("p", {{name, "v"}}), std::invalid_argument) << name;
  }
  try {
    el("p", {{"onclick", "x()"}});
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "the attribute onclick cannot be rendered; use data-action");
  }
}

TEST(NodeTest, BuildersReplaceAttributesAndKeepClassesWhole) {
  Node node = el("span", {{"class", "toggle-track"}, {"title", "a"}, {"title", "b"}});
  EXPECT_EQ(node.attribute("title"), "b");
  EXPECT_FALSE(node.hasClass("toggle"));
  node.addClass("toggle").addClass("toggle").addClass("");
  EXPECT_EQ(node.attribute("class"), "toggle-track toggle");
  EXPECT_TRUE(node.hasClass("toggle"));
  node.removeAttribute("title");
  EXPECT_FALSE(node.hasAttribute("title"));
  EXPECT_THROW(text("t").setAttribute("class", "x"), std::logic_error);
}

TEST(NodeTest, TextContentJoinsEveryTextBelow) {
  Node node = el("p", {}, {text("Level "), el("b", {}, {text("40")}), text(".")});
  EXPECT_EQ(node.textContent(), "Level 40.");
}

}  // namespace
}  // namespace quillmark
