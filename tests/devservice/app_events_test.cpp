/*
 * Checks the server-sent event stream at /api/events/app. It covers which events the service
 * sends, their increasing ids, resuming with Last-Event-ID, delivery per account, keep-alive
 * comments, standing rules and stream limits. Each test opens EventReader connections with a
 * bearer token, changes state through /control routes, and searches the raw stream text for exact
 * event frames. idsIn pulls the id lines out of that text so their order can be compared.
 */
#include "tests/devservice/testing/event_reader.hpp"
#include "tests/devservice/testing/running_service.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <vector>

namespace quillmark::devservice::testing {
namespace {

// Collects the number from each id line that starts the text or follows a newline. The (^|\n)
// alternative is needed because ^ in std::regex matches only at the start of the text. For "event:
// x\nid: 3\n" the result is {3}; an id that is not all digits does not match and is skipped.
std::vector<std::uint64_t> idsIn(const std::string& text) {
  std::vector<std::uint64_t> ids;
  std::regex line("(^|\n)id: ([0-9]+)\n");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
       ++it) {
    ids.push_back(std::stoull((*it)[2]));
  }
  return ids;
}

TEST(AppEvents, AccountReleaseAndFormatEventsCarryIncreasingIds) {
  RunningService svc;
  auto user = svc.signedIn();
  EventReader stream(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  ASSERT_EQ(stream.status(), 200);

  // Four state changes, each expected to give one event. The test waits only for format, the last
  // of the four, before searching the text for the rest.
  svc.control("POST", "/control/accounts/standing",
              {{"account", user.account}, {"standing", "approved"}});
  svc.control("POST", "/control/addon/release", {{"version", "1.1.0"}});
  svc.control("POST", "/control/app/release", {{"version", "9.0.0"}});
  svc.control("POST", "/control/config", {{"formatAccepted", false}});
  ASSERT_TRUE(stream.waitFor("event: format"));

  const std::string text = stream.text();
  // Frames are matched whole, with data as compact JSON and the blank line that ends each event.
  EXPECT_NE(text.find("event: account\ndata: {\"status\":\"approved\"}\n\n"), std::string::npos);
  EXPECT_NE(text.find("event: release\ndata: {\"kind\":\"addon\",\"version\":\"1.1.0\"}\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("event: release\ndata: {\"kind\":\"app\",\"version\":\"9.0.0\"}\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("event: format\ndata: {\"accepted\":false}\n\n"), std::string::npos);
  auto ids = idsIn(text);
  // Exactly four ids means one per event, and no other frame on this stream carried an id.
  ASSERT_EQ(ids.size(), 4u);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
}

TEST(AppEvents, ReconnectWithLastEventIdGetsWhatWasMissed) {
  RunningService svc;
  auto user = svc.signedIn();
  auto headers = RunningService::bearer(user.token);
  std::uint64_t seen = 0;
  {
    // first lives only in this block, so its connection is closed before the next two releases are
    // published.
    EventReader first(svc.service().port(), "/api/events/app", headers);
    ASSERT_EQ(first.status(), 200);
    svc.control("POST", "/control/addon/release", {{"version", "1.1.0"}});
    ASSERT_TRUE(first.waitFor("1.1.0"));
    // seen is the last id on that stream, the id of the 1.1.0 release event.
    seen = idsIn(first.text()).back();
  }
  // Published while the program was away.
  svc.control("POST", "/control/addon/release", {{"version", "1.2.0"}});
  svc.control("POST", "/control/addon/release", {{"version", "1.3.0"}});

  auto resumed = headers;
  // emplace adds a header to the multimap alongside the bearer header rather than replacing it.
  resumed.emplace("Last-Event-ID", std::to_string(seen));
  EventReader second(svc.service().port(), "/api/events/app", resumed);
  ASSERT_TRUE(second.waitFor("1.3.0"));
  EXPECT_NE(second.text().find("1.2.0"), std::string::npos);
  // Events at or before the given id are not sent again.
  EXPECT_EQ(second.text().find("1.1.0"), std::string::npos);

  // Without an id (or with one that is not a number) only new events come.
  auto junk = headers;
  junk.emplace("Last-Event-ID", "yesterday");
  EventReader fresh(svc.service().port(), "/api/events/app", junk);
  ASSERT_EQ(fresh.status(), 200);
  svc.control("POST", "/control/addon/release", {{"version", "1.4.0"}});
  ASSERT_TRUE(fresh.waitFor("1.4.0"));
  EXPECT_EQ(fresh.text().find("1.3.0"), std::string::npos);
}

TEST(AppEvents, AccountEventsReachOnlyThatAccountsStreams) {
  RunningService svc;
  auto tavek = svc.signedIn("Tavek");
  auto nim = svc.signedIn("Nim");
  EventReader tavekStream(svc.service().port(), "/api/events/app",
                          RunningService::bearer(tavek.token));
  EventReader nimStream(svc.service().port(), "/api/events/app", RunningService::bearer(nim.token));
  ASSERT_EQ(tavekStream.status(), 200);
  ASSERT_EQ(nimStream.status(), 200);

  // Nim's standing change and the account event aimed at Tavek should each reach only that
  // account's stream. The custom event, which names no account, reaches both.
  svc.control("POST", "/control/accounts/standing",
              {{"account", nim.account}, {"standing", "blocked"}});
  svc.control(
      "POST", "/control/events",
      {{"account", tavek.account}, {"event", "account"}, {"data", {{"status", "pending"}}}});
  // A data string containing a newline goes out as one data: line per text line, as the wait below
  // expects.
  svc.control("POST", "/control/events", {{"event", "custom"}, {"data", "two\nlines"}});
  // Both streams wait for the last published event before absence is checked, so a missing event
  // means it was not sent, not that it was still on its way.
  ASSERT_TRUE(tavekStream.waitFor("event: custom\ndata: two\ndata: lines\n\n"));
  ASSERT_TRUE(nimStream.waitFor("event: custom"));

  EXPECT_NE(tavekStream.text().find("{\"status\":\"pending\"}"), std::string::npos);
  EXPECT_EQ(tavekStream.text().find("blocked"), std::string::npos);
  EXPECT_NE(nimStream.text().find("{\"status\":\"blocked\"}"), std::string::npos);
  EXPECT_EQ(nimStream.text().find("pending"), std::string::npos);
}

TEST(AppEvents, QuietStreamsSendKeepAliveComments) {
  RunningService svc;
  // The short keep-alive interval is set before the stream opens, so a quiet stream soon shows the
  // comment.
  svc.control("POST", "/control/config", {{"keepAliveMs", 20}});
  auto user = svc.signedIn();
  EventReader stream(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  EXPECT_TRUE(stream.waitFor(":keep-alive\n\n", 3));
}

TEST(AppEvents, PendingAccountsMayListenBlockedOnesMayNot) {
  RunningService svc;
  auto pending = svc.signedIn("Waiting", "pending");
  auto blocked = svc.signedIn("Outcast", "blocked");
  EventReader listening(svc.service().port(), "/api/events/app",
                        RunningService::bearer(pending.token));
  EXPECT_EQ(listening.status(), 200);
  svc.control("POST", "/control/accounts/standing",
              {{"account", pending.account}, {"standing", "approved"}});
  EXPECT_TRUE(listening.waitFor("{\"status\":\"approved\"}"));

  EventReader refused(svc.service().port(), "/api/events/app",
                      RunningService::bearer(blocked.token));
  // Blocked accounts get 403 with the admin's message in the response body.
  EXPECT_EQ(refused.status(), 403);
  EXPECT_TRUE(refused.waitFor("This account is blocked by the admin"));
  EventReader anonymous(svc.service().port(), "/api/events/app", {});
  // A stream request with no token at all gets 401.
  EXPECT_EQ(anonymous.status(), 401);
}

TEST(AppEvents, OpenStreamsLeaveRoomForOtherRequests) {
  RunningService svc;
  auto user = svc.signedIn();
  auto headers = RunningService::bearer(user.token);
  // More streams than the HTTP library's own pool has threads.
  std::vector<std::unique_ptr<EventReader>> streams;
  // Ordinary requests must still be answered while all 24 streams stay open.
  for (int i = 0; i < 24; ++i) {
    streams.push_back(
        std::make_unique<EventReader>(svc.service().port(), "/api/events/app", headers));
  }
  for (auto& stream : streams) ASSERT_EQ(stream->status(), 200);
  EXPECT_EQ(svc.http().Get("/api/me", headers)->status, 200);
  EXPECT_EQ(svc.http().Get("/api/addon/latest")->status, 200);

  // Beyond the limit a stream is refused for now, and the limit holds no thread.
  svc.control("POST", "/control/config", {{"maxStreams", 24}});
  EventReader refused(svc.service().port(), "/api/events/app", headers);
  EXPECT_EQ(refused.status(), 503);
  // Clearing the vector closes every stream; the request after it checks that the service still
  // answers.
  streams.clear();
  EXPECT_EQ(svc.http().Get("/api/me", headers)->status, 200);
}

}  // namespace
}  // namespace quillmark::devservice::testing
