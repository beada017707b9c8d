/*
 * Tests that each error type keeps the fields it is built with, and that errorText turns any
 * captured exception, including a thrown non-exception value or a null pointer, into text.
 */
#include "ui/core/errors.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(Errors, CarryTheirFields) {
  ApiError blocked(403, "This account is blocked by the admin", "blocked");
  EXPECT_EQ(blocked.status(), 403);
  EXPECT_EQ(blocked.standing(), "blocked");
  EXPECT_STREQ(blocked.what(), "This account is blocked by the admin");
  // Without a third argument the standing is absent.
  EXPECT_EQ(ApiError(500, "500 Internal Server Error").standing(), std::nullopt);
  SignInError denied("denied", "The sign-in was declined, in the browser or by the admin.");
  EXPECT_EQ(denied.reason(), "denied");
}

TEST(Errors, TextOfAnyFailure) {
  // Throws the value and catches it to get an exception_ptr, which is what errorText takes.
  auto textOf = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return errorText(std::current_exception());
    }
  };
  EXPECT_EQ(textOf(NetworkError("connection refused")), "connection refused");
  EXPECT_EQ(textOf(BadReleaseError("The release checksum does not match.")),
            "The release checksum does not match.");
  // A thrown std::string gives its own text.
  EXPECT_EQ(textOf(std::string("plain text")), "plain text");
  // A thrown value of any other type gives a fixed text, and a null pointer gives another.
  EXPECT_EQ(textOf(42), "unknown error");
  EXPECT_EQ(errorText(std::exception_ptr()), "no error");
}

}  // namespace
}  // namespace quillmark
