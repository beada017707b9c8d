/*
 * Copies a file's bytes unchanged through its stream buffer, in binary mode so that no line
 * endings are translated.
 */
#include "tests/support/file_contents.hpp"

#include <fstream>
#include <sstream>

namespace quillmark::testing {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace quillmark::testing
