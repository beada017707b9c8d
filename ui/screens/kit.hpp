// The component kit: the few pieces every screen draws with. Icons are glyphs
// of the Phosphor icon font (the page's icon-font style sheet holds its three
// weights); the spinner and the toggle take their look from components.css.
#pragma once

#include "ui/screens/node.hpp"

#include <string>
#include <string_view>

namespace quillmark {

// A glyph, hidden from assistive technology (what it stands for is said by a
// label), named as glyphClasses() takes it; it must be one of shownGlyphs().
Node icon(std::string_view glyph);

// A busy indicator, decoration only: the text beside it says what is busy.
Node spinner();

// A switch whose label is its accessible name. `action` is the data-action id
// (RenderContext::action) whose handler gets "true" to turn it on and "false"
// to turn it off; a disabled toggle sends nothing.
Node toggle(std::string label, bool on, std::string action, bool disabled = false);

}  // namespace quillmark
