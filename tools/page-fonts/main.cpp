// quillmark-page-fonts: what the page's fonts are cut down to. It merges the
// icon package's per-weight style sheets into the one icon-font style sheet the
// page links, with the rules of the glyphs the screens draw only, and writes
// the code points each weight's font keeps and those the text fonts keep, as
// the font subsetter takes them.
//
//   quillmark-page-fonts <icons.css> <text.unicodes> <sheet.css>=<sheet.unicodes>...
#include "tools/page-fonts/icon_font_styles.hpp"
#include "tools/page-fonts/unicode_list.hpp"
#include "ui/screens/glyphs.hpp"
#include "ui/screens/text_characters.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + file);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillmark;
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: quillmark-page-fonts <icons.css> <text.unicodes> <sheet.css>=<sheet.unicodes>...\n");
    return 2;
  }
  try {
    std::vector<std::string> sheets;
    std::vector<std::string> lists;
    for (int i = 3; i < argc; ++i) {
      std::string pair = argv[i];
      std::size_t equals = pair.find('=');
      if (equals == std::string::npos) throw std::runtime_error("not <sheet.css>=<sheet.unicodes>: " + pair);
      sheets.push_back(readFile(pair.substr(0, equals)));
      lists.push_back(pair.substr(equals + 1));
    }
    std::vector<GlyphClasses> glyphs;
    for (std::string_view glyph : shownGlyphs()) glyphs.push_back(glyphClasses(glyph));
    pagefonts::ReducedIconStyles reduced = pagefonts::reduceIconStyles({sheets.begin(), sheets.end()}, glyphs);
    writeFile(argv[1], reduced.css);
    for (std::size_t i = 0; i < lists.size(); ++i) {
      writeFile(lists[i], pagefonts::unicodeList(reduced.codePoints[i]) + "\n");
    }
    std::vector<char32_t> text;
    for (CharacterRange range : textCharacters()) {
      for (char32_t c = range.first; c <= range.last; ++c) text.push_back(c);
    }
    writeFile(argv[2], pagefonts::unicodeList(text) + "\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmark-page-fonts: %s\n", e.what());
    return 1;
  }
  return 0;
}
