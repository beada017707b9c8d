/*
 * Checks that ApiError keeps its status, its message and an optional standing, which is absent
 * when none is given, and that SignInError keeps its reason.
 */
#include "ui/service/errors.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(Errors, CarryTheirFields) {
  ApiError blocked(403, "This account is blocked by the admin", "blocked");
  EXPECT_EQ(blocked.status(), 403);
  EXPECT_EQ(blocked.standing(), "blocked");
  EXPECT_STREQ(blocked.what(), "This account is blocked by the admin");
  EXPECT_EQ(ApiError(500, "500 Internal Server Error").standing(), std::nullopt);
  SignInError denied("denied", "The sign-in was declined, in the browser or by the admin.");
  EXPECT_EQ(denied.reason(), "denied");
}

}  // namespace
}  // namespace quillmark
