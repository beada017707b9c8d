/*
 * Checks that errorText gives the message of a std::exception, the text of a thrown std::string or
 * character string, "unknown error" for any other thrown value, and "no error" for an empty
 * exception_ptr.
 */
#include "ui/async/error_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

TEST(Errors, TextOfAnyFailure) {
  auto textOf = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return errorText(std::current_exception());
    }
  };
  EXPECT_EQ(textOf(std::runtime_error("connection refused")), "connection refused");
  EXPECT_EQ(textOf(std::string("plain text")), "plain text");
  EXPECT_EQ(textOf("plain characters"), "plain characters");
  EXPECT_EQ(textOf(42), "unknown error");
  EXPECT_EQ(errorText(std::exception_ptr()), "no error");
}

}  // namespace
}  // namespace quillmark
