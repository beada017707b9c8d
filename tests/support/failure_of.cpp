/*
 * Runs work, returning a thrown std::exception's message; other exceptions pass through uncaught.
 */
#include "tests/support/failure_of.hpp"

#include <exception>

namespace quillmark::testing {

std::string failureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace quillmark::testing
