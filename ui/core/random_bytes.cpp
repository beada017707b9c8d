/*
 * Initialises libsodium on each call, throwing when that fails, then fills count bytes.
 */
#include "ui/core/random_bytes.hpp"

#include <sodium.h>

#include <stdexcept>

namespace quillmark {

std::string randomBytes(std::size_t count) {
  if (sodium_init() < 0) throw std::runtime_error("the random number source is unavailable");
  std::string out(count, '\0');
  randombytes_buf(out.data(), out.size());
  return out;
}

}  // namespace quillmark
