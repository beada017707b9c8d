#include "platform/vault/bounded_read.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quillmark {

std::string readAtMost(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::strerror(errno));
  // In pieces, so that a small file costs a small buffer whatever the limit.
  std::string bytes;
  char piece[64 * 1024];
  while (bytes.size() <= limit && in) {
    std::size_t wanted = std::min(sizeof piece, limit + 1 - bytes.size());
    in.read(piece, static_cast<std::streamsize>(wanted));
    bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error(std::strerror(errno));
  return bytes;
}

}  // namespace quillmark
