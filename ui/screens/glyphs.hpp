// The icon glyphs the screens draw. The page ships only these: the build cuts
// the icon font and its style sheet down to this list, so a glyph drawn
// without being listed here shows as nothing.
#pragma once

#include <string_view>
#include <vector>

namespace quillmark {

// Where a glyph lives in the icon font's style sheet: its weight's class and
// its own. "minus-bold" is {"ph-bold", "minus"}, "warning" {"ph", "warning"}.
struct GlyphClasses {
  std::string_view weight;  // "ph", "ph-fill" or "ph-bold"
  std::string_view name;
};

// A glyph's name is the icon's, with "-fill" or "-bold" at its end for those
// weights: "sword-fill", "minus-bold", "warning-octagon".
GlyphClasses glyphClasses(std::string_view glyph);

// Every glyph a screen draws, each once: the screens' own and the class
// badge's (one per character class, the account's and the unknown class's).
std::vector<std::string_view> shownGlyphs();

}  // namespace quillmark
