/*
 * Reads a whole file in binary mode into a string, throwing when the stream reports a failure, as
 * for a missing file.
 */
#include "tests/service/file_bytes.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillmark::devservice {

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path);
  return bytes.str();
}

}  // namespace quillmark::devservice
