/*
 * Checks fault injection set through /control/faults. A rule is matched by method and path or path
 * prefix, and while its count lasts it answers in place of the real route with a chosen status,
 * headers and body, drops the connection, or holds the answer until cleared. Further tests check
 * that a faulted request's body is still drained from its connection, that control routes stay
 * reachable, that bad rules are refused, and that open event streams can be silenced or dropped.
 * headHasArrived reads the service's request log to sync with a request still in flight.
 */
#include "tests/devservice/testing/event_reader.hpp"
#include "tests/devservice/testing/raw_connection.hpp"
#include "tests/devservice/testing/running_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace quillmark::devservice::testing {
namespace {

TEST(Faults, InjectedAnswerTakesTheServicesPlaceForItsCount) {
  RunningService svc;
  auto user = svc.signedIn();
  auto headers = RunningService::bearer(user.token);
  // The path has no leading slash yet matches /api/me; count 2 faults exactly two requests.
  svc.control("POST", "/control/faults", {{"path", "api/me"}, {"status", 503}, {"count", 2}});
  for (int i = 0; i < 2; ++i) {
    auto failed = svc.http().Get("/api/me", headers);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(failed->body, "");  // the program then reads the status line
  }
  // The third request reaches the real route.
  EXPECT_EQ(svc.http().Get("/api/me", headers)->status, 200);
  // A rule that has used up its count leaves the list.
  EXPECT_TRUE(svc.control("GET", "/control/faults").empty());
}

TEST(Faults, FaultMatchesItsMethodAndPathOrPrefix) {
  RunningService svc;
  // A trailing * matches by prefix; count 0 keeps the rule for good, so all six requests below are
  // faulted.
  svc.control("POST", "/control/faults",
              {{"path", "/api/addon/*"}, {"status", 429}, {"count", 0},
               {"headers", {{"Retry-After", "60"}}}, {"body", {{"error", "Slow down"}}}});
  // The body is a plain string here and comes back byte for byte; with no count given, this rule
  // answers only once.
  svc.control("POST", "/control/faults",
              {{"method", "POST"}, {"path", "api/device/start"}, {"status", 500},
               {"body", "<html>upstream failed</html>"}});
  for (int i = 0; i < 3; ++i) {
    // A query string does not stop the prefix from matching.
    for (const char* path : {"/api/addon/latest", "/api/addon/download?version=1.0.0"}) {
      auto limited = svc.http().Get(path);
      EXPECT_EQ(limited->status, 429) << path;
      EXPECT_EQ(limited->get_header_value("Retry-After"), "60");
      EXPECT_EQ(bodyOf(limited), (nlohmann::json{{"error", "Slow down"}}));
    }
  }
  // A path outside the prefix is untouched.
  EXPECT_EQ(svc.http().Get("/api/app/updater.json")->status, 200);
  EXPECT_EQ(svc.http().Get("/api/device/start")->status, 404);  // only POST is faulted
  auto failed = svc.http().Post("/api/device/start", "{}", "application/json");
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->body, "<html>upstream failed</html>");
  EXPECT_EQ(svc.http().Post("/api/device/start", "{}", "application/json")->status, 200);

  // Clearing removes every rule, including the one with count 0.
  svc.control("DELETE", "/control/faults");
  EXPECT_EQ(svc.http().Get("/api/addon/latest")->status, 200);
}

TEST(Faults, DroppedConnectionGivesNoAnswerAtAll) {
  RunningService svc;
  // A drop rule needs no status; the connection is closed instead of answered.
  svc.control("POST", "/control/faults", {{"path", "api/addon/latest"}, {"drop", true}});
  auto dropped = svc.http().Get("/api/addon/latest");
  // httplib reports a false Result when no answer came at all.
  EXPECT_FALSE(dropped);
  // The drop is used up after one request, so the next one is served.
  auto next = svc.http().Get("/api/addon/latest");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

// Whether the service has read the head of a request to `path`: it logs each
// request once it has its head, before its body.
bool headHasArrived(RunningService& svc, const std::string& path) {
  // Polls every millisecond for up to 5 seconds, and returns false rather than hanging when the
  // request never shows up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    // Logged paths keep their leading slash, so callers pass "/" + path.
    for (const auto& entry : svc.service().state().requests.list()) {
      if (entry["path"] == path) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// A fault answered before the faulted request's body is read would leave that
// body on the connection, to be taken for the requests that follow it there.
TEST(Faults, AFaultedRequestsBodyIsReadSoTheNextRequestOnItsConnectionIsServed) {
  // One JSON body and one multipart body, since each is parsed differently before a route sees it.
  struct Case {
    std::string method, path, contentType, body;
  };
  const std::string form =
      "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Quillmark.lua\"\r\n"
      "Content-Type: text/plain\r\n\r\nQuillmark = {}\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\naccount\r\n--b--\r\n";
  const Case cases[] = {
      {"PUT", "api/me/tester", "application/json", R"({"tester":false})"},
      {"POST", "api/uploads", "multipart/form-data; boundary=b", form},
  };
  // A fresh service per case, so the tester flag and upload list start untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RunningService svc;
    auto user = svc.signedIn();
    svc.control("POST", "/control/faults",
                {{"method", c.method}, {"path", c.path}, {"status", 429},
                 {"body", {{"error", "Slow down"}}}});
    const std::string authorization = "Authorization: Bearer " + user.token + "\r\n";
    RawConnection connection(svc.service().port());
    // Only the head and the first 9 bytes of the body go out here.
    connection.send(c.method + " /" + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization +
                    "Content-Type: " + c.contentType + "\r\nContent-Length: " +
                    std::to_string(c.body.size()) + "\r\n\r\n" + c.body.substr(0, 9));
    // The rest of the body comes apart from its head, as from a client sending a large one.
    ASSERT_TRUE(headHasArrived(svc, "/" + c.path));
    connection.send(c.body.substr(9));
    // The fault is read only after the whole body is sent, so the service must take the body off
    // the connection first.
    RawAnswer faulted = connection.readAnswer();
    EXPECT_EQ(faulted.status, 429);
    EXPECT_EQ(faulted.body, R"({"error":"Slow down"})");

    // If the faulted body were left unread, its bytes would be parsed as the start of this
    // request.
    connection.send("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization + "\r\n");
    RawAnswer next = connection.readAnswer();
    EXPECT_EQ(next.status, 200);
    // The faulted request reached no route.
    EXPECT_NE(next.body.find(R"("tester":true)"), std::string::npos) << next.body;
    // No upload was stored either.
    EXPECT_TRUE(svc.control("GET", "/control/uploads").empty());
  }
}

// A held answer stands for a service slow to answer: the request waits until
// the hold has passed or the faults are cleared, and then gets the fault.
TEST(Faults, HeldAnswerComesWhenTheFaultsAreCleared) {
  RunningService svc;
  // An hour's hold with count 0, so only clearing the faults can release the request.
  svc.control("POST", "/control/faults",
              {{"method", "GET"}, {"path", "api/addon/latest"}, {"holdMs", 3600000}, {"count", 0}});
  // The held request blocks, so it runs on its own thread and client.
  auto held = std::async(std::launch::async, [port = svc.service().port()] {
    httplib::Client client("127.0.0.1", port);
    return client.Get("/api/addon/latest");
  });
  ASSERT_TRUE(headHasArrived(svc, "/api/addon/latest"));
  // The request is still unanswered 200 ms after its head arrived.
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(svc.control("GET", "/control/faults")[0]["holdMs"], 3600000);

  // Clearing the faults releases the held request.
  svc.control("DELETE", "/control/faults");
  auto answer = held.get();
  ASSERT_TRUE(answer);
  // The hold still ends in a fault: 503, though the rule named no status.
  EXPECT_EQ(answer->status, 503);
  EXPECT_EQ(svc.http().Get("/api/addon/latest")->status, 200);
}

TEST(Faults, ControlInterfaceIsNeverFaulted) {
  RunningService svc;
  // "*" matches every path, yet the DELETE below still reaches the control route.
  svc.control("POST", "/control/faults", {{"path", "*"}, {"status", 500}, {"count", 0}});
  EXPECT_EQ(svc.http().Get("/api/me")->status, 500);
  svc.control("DELETE", "/control/faults");
  // 401 means the real route answered a request with no token.
  EXPECT_EQ(svc.http().Get("/api/me")->status, 401);

  // No path, a status below the valid range, a negative count, a non-boolean drop and a negative
  // hold must each be refused.
  for (const char* bad : {R"({"status":500})", R"({"path":"api/me","status":99})",
                          R"({"path":"api/me","count":-1})", R"({"path":"api/me","drop":"yes"})",
                          R"({"path":"api/me","holdMs":-1})"}) {
    EXPECT_EQ(svc.http().Post("/control/faults", bad, "application/json")->status, 400) << bad;
  }
}

TEST(Faults, SilentStreamsSendNothingAndKeepTheirEventsForLater) {
  RunningService svc;
  // A 10 ms keep-alive makes the 200 ms wait below span about twenty periods.
  svc.control("POST", "/control/config", {{"keepAliveMs", 10}});
  // Silenced before the stream opens, so it gets no byte from the start.
  svc.control("POST", "/control/streams/silence", {{"silent", true}});
  auto user = svc.signedIn();
  EventReader stream(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  ASSERT_EQ(stream.status(), 200);
  svc.control("POST", "/control/addon/release", {{"version", "1.1.0"}});
  // Many keep-alive periods pass without a byte.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Neither the release event nor any keep-alive arrived.
  EXPECT_EQ(stream.text(), "");

  svc.control("POST", "/control/streams/silence", {{"silent", false}});
  // Ending the silence delivers the event held back meanwhile.
  EXPECT_TRUE(stream.waitFor("\"version\":\"1.1.0\""));
}

TEST(Faults, DroppingStreamsEndsEveryOpenOne) {
  RunningService svc;
  auto user = svc.signedIn();
  EventReader app(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  auto start = bodyOf(svc.http().Post("/api/device/start", "{}", "application/json"));
  EventReader device(svc.service().port(), "/api/events/device", {},
                     nlohmann::json{{"deviceCode", start["deviceCode"]}}.dump());
  ASSERT_EQ(app.status(), 200);
  ASSERT_EQ(device.status(), 200);
  // Both open streams, the app and the device one, are counted.
  EXPECT_EQ(svc.control("POST", "/control/streams/drop")["dropped"], 2);
  EXPECT_TRUE(app.waitForEnd());
  EXPECT_TRUE(device.waitForEnd());
  // New streams open as before.
  EventReader again(svc.service().port(), "/api/events/app", RunningService::bearer(user.token));
  EXPECT_EQ(again.status(), 200);
}

}  // namespace
}  // namespace quillmark::devservice::testing
