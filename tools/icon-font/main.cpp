// quillmark-icon-font: merges the icon package's per-weight style sheets into
// the one icon-font style sheet the page links.
//
//   quillmark-icon-font <output.css> <sheet.css>...
#include "tools/icon-font/icon_font_styles.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the sheet's bytes exactly as they are.
std::string readFile(const char* file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + file);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

int main(int argc, char** argv) {
  // Needs the output path and at least one sheet. A usage error exits with 2, and any failure
  // below exits with 1.
  if (argc < 3) {
    std::fprintf(stderr, "usage: quillmark-icon-font <output.css> <sheet.css>...\n");
    return 2;
  }
  try {
    std::vector<std::string> sheets;
    for (int i = 2; i < argc; ++i) sheets.push_back(readFile(argv[i]));
    // The views point into sheets, which outlives the call.
    std::string merged = quillmark::iconfont::mergeIconStyles({sheets.begin(), sheets.end()});
    // The output is opened only after every sheet has been read and merged, so a bad input leaves
    // an existing output file untouched.
    std::ofstream out(argv[1], std::ios::binary);
    out << merged;
    // The flush check catches bytes that never reached the file.
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmark-icon-font: %s\n", e.what());
    return 1;
  }
  return 0;
}
