// The kit's icon-font style sheet: the icon package ships one style sheet per
// weight, each with an @font-face that lists the font in four formats and a
// rule for every icon of the set. The page embeds only the WOFF2 files and
// draws a few dozen icons, so each face keeps just its WOFF2 source, each
// sheet just the rules of the glyphs the screens draw, and the sheets become
// one, which the page links once. The code points those rules name are what
// each weight's font is cut down to.
#pragma once

#include "ui/screens/glyphs.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::pagefonts {

struct ReducedIconStyles {
  std::string css;                                // the sheets one after the other
  std::vector<std::vector<char32_t>> codePoints;  // for each sheet, the code points its rules kept
};

// The sheets cut down to `glyphs`. Throws std::runtime_error when a sheet has
// no @font-face or a face has no WOFF2 source, and when a glyph has no rule in
// its weight's sheet, since that glyph would not show.
ReducedIconStyles reduceIconStyles(const std::vector<std::string_view>& sheets,
                                   const std::vector<GlyphClasses>& glyphs);

}  // namespace quillmark::pagefonts
