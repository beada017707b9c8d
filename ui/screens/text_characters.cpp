#include "ui/screens/text_characters.hpp"

#include <array>

namespace quillmark {

namespace {

constexpr std::array<CharacterRange, 6> kRanges{{
    {0x0020, 0x007E},  // Basic Latin
    {0x00A0, 0x00FF},  // Latin-1: the letters of western European names, the middle dot
    {0x2013, 0x2014},  // en and em dash
    {0x2018, 0x2019},  // single quotation marks, the apostrophe
    {0x201C, 0x201D},  // double quotation marks
    {0x2026, 0x2026},  // horizontal ellipsis
}};

}  // namespace

std::span<const CharacterRange> textCharacters() { return kRanges; }

}  // namespace quillmark
