// The characters the page's text fonts hold; the build cuts the fonts down to
// them. The screens' own texts are English with typographic quotes, dashes,
// the ellipsis and the middle dot. Names of characters, realms and folders
// come from outside and may hold any character: those of the western European
// languages are here, and any other is drawn by the next face of the page's
// font stacks, as a font that lacks a character always is.
#pragma once

#include <span>

namespace quillmark {

struct CharacterRange {
  char32_t first;
  char32_t last;  // included
};

std::span<const CharacterRange> textCharacters();

}  // namespace quillmark
