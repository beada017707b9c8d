/*
 * Turns a glyph name into the icon font's weight and name classes, and gathers a sorted list,
 * without repeats, of every glyph the screens draw.
 */
#include "ui/screens/glyphs.hpp"

#include "ui/savedvars/character_classes.hpp"

#include <algorithm>
#include <array>

namespace quillmark {

namespace {

// The glyphs the screens, the title bar and the page's own fall-back name.
constexpr std::array kScreenGlyphs = {
    std::string_view("arrows-clockwise"), std::string_view("caret-left"),    std::string_view("caret-right"),
    std::string_view("check-circle"),     std::string_view("check-square"),  std::string_view("discord-logo"),
    std::string_view("folder"),           std::string_view("folder-dashed"), std::string_view("folder-open"),
    std::string_view("hourglass-medium"), std::string_view("prohibit"),      std::string_view("scroll"),
    std::string_view("sign-in"),          std::string_view("sparkle"),       std::string_view("warning"),
    std::string_view("warning-octagon"),  std::string_view("wifi-slash"),    std::string_view("minus-bold"),
    std::string_view("x-bold"),
};

}  // namespace

GlyphClasses glyphClasses(std::string_view glyph) {
  // Only "-fill" and "-bold" name a weight, and the size check stops a bare "-bold" from becoming
  // an empty name. For example, "x-bold" gives {"ph-bold", "x"}, while "warning-octagon" keeps its
  // whole name under "ph".
  for (auto [suffix, weight] : {std::pair{std::string_view("-fill"), std::string_view("ph-fill")},
                                std::pair{std::string_view("-bold"), std::string_view("ph-bold")}}) {
    if (glyph.size() > suffix.size() && glyph.ends_with(suffix)) {
      return {weight, glyph.substr(0, glyph.size() - suffix.size())};
    }
  }
  return {"ph", glyph};
}

std::vector<std::string_view> shownGlyphs() {
  // The screen glyphs, the two badge glyphs and one glyph per class can repeat; sorting and then
  // std::unique leaves each one once, in order.
  std::vector<std::string_view> glyphs(kScreenGlyphs.begin(), kScreenGlyphs.end());
  glyphs.push_back(kAccountGlyph);
  glyphs.push_back(kUnknownClassGlyph);
  for (const CharacterClass& each : classTable()) glyphs.push_back(each.glyph);
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  return glyphs;
}

}  // namespace quillmark
