/*
 * Writes the message and a newline to stderr, flushes it, then aborts.
 */
#include "platform/fail_fast.hpp"

#include <cstdio>
#include <cstdlib>

namespace quillmark {

void failFast(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace quillmark
