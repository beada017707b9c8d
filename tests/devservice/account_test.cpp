/*
 * Drives the development service over HTTP to check how /api/me and related routes treat bearer
 * tokens and account standing. Each test starts its own RunningService and signs a user in. It
 * changes state through the service's /control routes, then checks the public /api answers.
 * Revocation is checked on plain requests and on open event streams, where revoking one token must
 * end only the streams opened with that token.
 */
#include "tests/devservice/testing/event_reader.hpp"
#include "tests/devservice/testing/running_service.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

TEST(Account, MeAnswersTheUserOfTheToken) {
  RunningService svc;
  auto user = svc.signedIn("Tavek");
  auto result = svc.http().Get("/api/me", RunningService::bearer(user.token));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // A freshly signed-in account reports provider discord and tester true, as the expected body
  // shows.
  EXPECT_EQ(bodyOf(result), (nlohmann::json{{"id", user.account}, {"name", "Tavek"},
                                            {"provider", "discord"}, {"tester", true}}));
}

TEST(Account, MissingUnknownAndRevokedTokensAreNotSignedIn) {
  RunningService svc;
  auto user = svc.signedIn();
  // A second token for the same account is taken before the first is revoked, so the test can show
  // that revocation is per token and not per account.
  auto other = svc.control("POST", "/control/tokens", {{"account", user.account}})["token"];
  svc.control("POST", "/control/tokens/revoke", {{"token", user.token}});

  // Each header set must give 401: no header, an unknown bearer, a known token sent under the
  // Basic scheme, and the revoked token.
  const httplib::Headers cases[] = {
      {},
      {{"Authorization", "Bearer not-a-token"}},
      {{"Authorization", "Basic " + user.token}},
      RunningService::bearer(user.token),  // revoked
  };
  for (const auto& headers : cases) {
    auto result = svc.http().Get("/api/me", headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
    EXPECT_TRUE(bodyOf(result)["error"].is_string());
  }
  // The account's other token still works.
  EXPECT_EQ(svc.http().Get("/api/me", RunningService::bearer(other))->status, 200);
}

TEST(Account, PendingAndBlockedAccountsAreRefusedWithTheirStanding) {
  RunningService svc;
  // The account is signed in with standing pending, so every account route should refuse it with
  // 403 until the admin changes its standing.
  auto user = svc.signedIn("Tavek", "pending");
  const nlohmann::json pending = {{"error", "Waiting for approval by the admin"},
                                  {"account", "pending"}};
  const nlohmann::json blocked = {{"error", "This account is blocked by the admin"},
                                  {"account", "blocked"}};
  auto headers = RunningService::bearer(user.token);
  // Calls three routes that need an approved account. Each must answer 403 with a body naming the
  // standing. The cursors query carries a bogus key, so a 403 rather than a 400 shows that
  // standing is checked before the request itself.
  auto refusals = [&](const nlohmann::json& expected) {
    auto me = svc.http().Get("/api/me", headers);
    auto tester =
        svc.http().Put("/api/me/tester", headers, R"({"tester":false})", "application/json");
    auto cursors = svc.http().Get("/api/uploads/cursors?kind=account&accountKey=x", headers);
    for (const auto* result : {&me, &tester, &cursors}) {
      ASSERT_TRUE(*result);
      EXPECT_EQ((*result)->status, 403);
      EXPECT_EQ(bodyOf(*result), expected);
    }
  };
  refusals(pending);
  svc.control("POST", "/control/accounts/standing",
              {{"account", user.account}, {"standing", "blocked"}});
  refusals(blocked);
  // Approval restores access with the same token, so standing changes leave tokens valid.
  svc.control("POST", "/control/accounts/standing",
              {{"account", user.account}, {"standing", "approved"}});
  EXPECT_EQ(svc.http().Get("/api/me", headers)->status, 200);
}

TEST(Account, TesterSwitchIsHeldByTheService) {
  RunningService svc;
  auto user = svc.signedIn();
  auto headers = RunningService::bearer(user.token);
  auto off = svc.http().Put("/api/me/tester", headers, R"({"tester":false})", "application/json");
  EXPECT_EQ(bodyOf(off), (nlohmann::json{{"tester", false}}));
  EXPECT_EQ(bodyOf(svc.http().Get("/api/me", headers))["tester"], false);

  // An empty body, an empty object, a non-boolean tester and a JSON array must each be rejected
  // with 400.
  for (const char* body : {"", "{}", R"({"tester":"yes"})", "[true]"}) {
    auto bad = svc.http().Put("/api/me/tester", headers, body, "application/json");
    EXPECT_EQ(bad->status, 400) << body;
  }
  // The admin may switch it too.
  svc.control("POST", "/control/accounts/tester", {{"account", user.account}, {"tester", true}});
  EXPECT_EQ(bodyOf(svc.http().Get("/api/me", headers))["tester"], true);
}

TEST(Account, RevokingATokenEndsTheStreamsOpenedWithIt) {
  RunningService svc;
  auto user = svc.signedIn();
  auto kept = svc.control("POST", "/control/tokens", {{"account", user.account}})["token"];
  EventReader revoked(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  EventReader other(svc.service().port(), "/api/events/app", RunningService::bearer(kept));
  ASSERT_EQ(revoked.status(), 200);
  ASSERT_EQ(other.status(), 200);

  // The revoke answer counts the tokens it revoked; 1 shows that only user.token went and kept
  // survived.
  EXPECT_EQ(svc.control("POST", "/control/tokens/revoke", {{"token", user.token}})["revoked"], 1);
  // The stream opened with the revoked token must be closed by the service, not merely refuse new
  // requests.
  EXPECT_TRUE(revoked.waitForEnd());
  EventReader again(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  // A new stream with the revoked token is refused outright.
  EXPECT_EQ(again.status(), 401);

  // The other token's stream still carries events.
  svc.control("POST", "/control/events", {{"event", "release"}, {"data", {{"kind", "app"}}}});
  EXPECT_TRUE(other.waitFor("event: release"));
}

}  // namespace
}  // namespace quillmark::devservice::testing
