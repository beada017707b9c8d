// The kit's icon-font style sheet: the icon package ships one style sheet per
// weight, each with an @font-face that lists the font in four formats. The
// page embeds only the WOFF2 files, so each face keeps just that source, and
// the sheets become one, which the page links once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::iconfont {

// The sheets one after the other, each @font-face's `src` cut down to its
// WOFF2 source. Throws std::runtime_error when a sheet has no @font-face or a
// face has no WOFF2 source, since the glyphs of that weight would not show.
std::string mergeIconStyles(const std::vector<std::string_view>& sheets);

}  // namespace quillmark::iconfont
