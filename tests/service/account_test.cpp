/*
 * Checks that /api/me, asked with a bearer token issued for a signed-in account, answers 200 with
 * that account's id and name, the discord provider and the tester flag set.
 */
#include "tests/service/testing/running_service.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

TEST(Account, MeAnswersTheUserOfTheToken) {
  RunningService svc;
  auto user = svc.signedIn("Tavek");
  auto result = svc.http().Get("/api/me", RunningService::bearer(user.token));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(bodyOf(result), (nlohmann::json{{"id", user.account}, {"name", "Tavek"},
                                            {"provider", "discord"}, {"tester", true}}));
}

}  // namespace
}  // namespace quillmark::devservice::testing
