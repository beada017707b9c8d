/*
 * Checks the kit's small building blocks. An icon's class comes from the weight suffix on its
 * glyph name. A toggle is a switch whose data-value asks for the opposite state. A spinner is
 * hidden decoration.
 */
#include "ui/screens/kit.hpp"

#include "tests/support/node_query.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(KitTest, AnIconIsTheGlyphOfItsWeightHiddenFromAssistiveTechnology) {
  struct Case {
    const char* glyph;
    const char* html;
  };
  // A "-fill" or "-bold" suffix picks the ph-fill or ph-bold class and is cut from the glyph name,
  // and no suffix gives the plain ph class. "-fill" alone has no glyph before its suffix, so it is
  // kept whole as the glyph name.
  const Case cases[] = {
      {"sword-fill", R"(<i class="ph-fill ph-sword" aria-hidden="true"></i>)"},
      {"user-circle-fill", R"(<i class="ph-fill ph-user-circle" aria-hidden="true"></i>)"},
      {"minus-bold", R"(<i class="ph-bold ph-minus" aria-hidden="true"></i>)"},
      {"warning-octagon", R"(<i class="ph ph-warning-octagon" aria-hidden="true"></i>)"},
      {"-fill", R"(<i class="ph ph--fill" aria-hidden="true"></i>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(toHtml(icon(c.glyph)), c.html) << c.glyph;
}

TEST(KitTest, AToggleIsASwitchNamedByItsLabelThatAsksForTheOtherState) {
  for (bool on : {false, true}) {
    Node root = el("app-root", {}, {toggle("Start with the computer", on, "status:autostart")});
    const Node& button = queryOne(root, {.role = "switch", .name = "Start with the computer"});
    EXPECT_EQ(button.attribute("aria-checked"), on ? "true" : "false");
    EXPECT_EQ(button.attribute("data-action"), "status:autostart");
    EXPECT_EQ(button.attribute("data-value"), on ? "false" : "true");
    EXPECT_EQ(button.attribute("type"), "button") << "never submits a form";
  }
  Node off = toggle("Tester", true, "status:tester", true);
  EXPECT_TRUE(off.hasAttribute("disabled"));
  EXPECT_FALSE(off.hasAttribute("data-action")) << "a disabled toggle sends nothing";
  EXPECT_EQ(off.attribute("aria-checked"), "true");
}

TEST(KitTest, TheSpinnerIsDecoration) {
  EXPECT_EQ(toHtml(spinner()), R"(<span class="spinner" aria-hidden="true"></span>)");
}

}  // namespace
}  // namespace quillmark
