/*
 * Tests hostFetch over an HttpService against a loopback HTTP server, with the access guard
 * allowing only that server's URL. The tests cover status lines, headers and bodies, abort tokens
 * that fire before and during a request, ending a streamed body by cancelling or dropping the
 * answer, and shutting down the HttpService while a fetch and a read are still waiting. Server
 * handlers run on the server's own thread and are held back with semaphores or an endless body,
 * while tasks are pumped on a VirtualLoop. The server's logger counts requests under a mutex, so a
 * test can check that a request never reached the server.
 */
#include "host/host_fetch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <semaphore>

#include "tests/support/frames_checked_test.hpp"
#include "tests/support/host/endless_body.hpp"
#include "tests/support/host/loopback_server.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/async/error_text.hpp"

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::waitForTask;

class HostFetchTest : public testing::FramesCheckedTest {
 protected:
  HostFetchTest() {
    // The logger runs on the server's thread, once for each request it handles, so the count is
    // guarded by the mutex.
    server.routes().set_logger([this](const httplib::Request&, const httplib::Response&) {
      std::lock_guard lock(mutex);
      ++requests;
    });
  }

  // Puts "api/" in front of path and attaches the abort token to the request.
  Task<FetchAnswer> get(const std::string& path, CancelToken abort = {}) {
    FetchRequest request;
    request.abort = std::move(abort);
    return fetch(server.url("api/" + path), std::move(request));
  }

  template <typename T>
  std::exception_ptr failureOf(Task<T> task) {
    try {
      waitForTask(loop, std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  int requestCount() {
    std::lock_guard lock(mutex);
    return requests;
  }

  std::mutex mutex;
  int requests = 0;
  testing::LoopbackServer server;
  testing::TempDir temp;
  // The capability is built from the server's URL, so the guard lets requests reach it and refuses
  // other hosts.
  Capability capability = mainCapability(server.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  // This is optional so a test can destroy the service mid-request; fetch is built from it and
  // must stay declared after it.
  std::optional<HttpService> http{std::in_place, loop, guard};
  Fetch fetch = hostFetch(*http);
};

TEST_F(HostFetchTest, AnAnswerCarriesItsStatusLineHeadersAndBody) {
  server.routes().Post("/api/things", [](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_header("X-Quillmark-Id", "7");
    res.set_content(R"({"id":7})", "application/json");
  });
  server.routes().Get("/api/nothing",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.start();

  FetchRequest post;
  post.method = "POST";
  post.body = std::string("{}");
  FetchAnswer created = waitForTask(loop, fetch(server.url("api/things"), std::move(post)));
  EXPECT_EQ(created.status, 201);
  EXPECT_EQ(created.statusText, "Created");
  EXPECT_TRUE(created.ok());
  // Header lookup ignores case: the same headers are found in lower case and in upper case.
  EXPECT_EQ(created.headers.get("x-quillmark-id"), "7");
  EXPECT_EQ(created.headers.get("CONTENT-TYPE"), "application/json");
  EXPECT_EQ(waitForTask(loop, created.json(1024)), (nlohmann::json{{"id", 7}}));

  FetchAnswer empty = waitForTask(loop, get("nothing"));
  EXPECT_EQ(empty.status, 204);
  // A 204 answer has no body stream, but bytes() still yields an empty string.
  EXPECT_EQ(empty.body, nullptr);
  EXPECT_EQ(waitForTask(loop, empty.bytes(1024)), "");
}

TEST_F(HostFetchTest, TheAbortTokenEndsTheWaitForAnAnswer) {
  // Shared with the handler, which may still be waking on the server's thread when
  // the test has returned.
  auto answer = std::make_shared<std::binary_semaphore>(0);
  server.routes().Get("/api/slow", [answer](const httplib::Request&, httplib::Response& res) {
    answer->try_acquire_for(10s);
    res.set_content("late", "text/plain");
  });
  server.start();

  CancelSource early;
  // A token that is already cancelled fails the fetch before any request reaches the server, so
  // the count stays 0.
  early.cancel();
  EXPECT_THROW(waitForTask(loop, get("slow", early.token())), CancelledError);
  EXPECT_EQ(requestCount(), 0);

  CancelSource waiting;
  Task<FetchAnswer> slow = get("slow", waiting.token());
  // runReady sends the request out first, so the cancel interrupts a wait that is already under
  // way.
  loop.runReady();
  waiting.cancel();
  // It fails while the server still holds its answer back.
  EXPECT_THROW(waitForTask(loop, slow), CancelledError);
  // Releasing the handler lets the server's thread finish instead of waiting out its 10 seconds.
  answer->release();
}

TEST_F(HostFetchTest, ACancelledDownloadFailsItsReadsAndEndsTheTransfer) {
  testing::EndlessBody endless(server, "/api/release.zip");
  server.start();
  CancelSource download;
  FetchAnswer answer = waitForTask(loop, get("release.zip", download.token()));
  // The body sends "first" and then stalls until goOn, so the next read is still pending when the
  // cancel arrives. Later reads fail too, and the connection is closed.
  EXPECT_EQ(waitForTask(loop, answer.nextChunk()), "first");
  Task<std::optional<std::string>> next = answer.nextChunk();
  loop.runReady();
  download.cancel();
  EXPECT_THROW(waitForTask(loop, next), CancelledError);
  EXPECT_THROW(waitForTask(loop, answer.bytes(1024)), CancelledError);
  endless.goOn();
  EXPECT_TRUE(endless.clientWentAway());
}

TEST_F(HostFetchTest, DroppingTheAnswerEndsItsRequest) {
  testing::EndlessBody endless(server, "/api/events/app");
  server.start();
  {
    FetchAnswer stream = waitForTask(loop, get("events/app"));
    EXPECT_EQ(waitForTask(loop, stream.nextChunk()), "first");
  }
  endless.goOn();
  EXPECT_TRUE(endless.clientWentAway());
}

TEST_F(HostFetchTest, TheServiceGoingAwayFailsTheFetchesAndReadsWaitingOnIt) {
  // Shared with the handler, which may still be waking on the server's thread when
  // the test has returned.
  auto answer = std::make_shared<std::binary_semaphore>(0);
  server.routes().Get("/api/slow", [answer](const httplib::Request&, httplib::Response& res) {
    answer->try_acquire_for(10s);
    res.set_content("late", "text/plain");
  });
  testing::EndlessBody endless(server, "/api/events/app");
  server.start();
  FetchAnswer stream = waitForTask(loop, get("events/app"));
  EXPECT_EQ(waitForTask(loop, stream.nextChunk()), "first");
  Task<std::optional<std::string>> reading = stream.nextChunk();
  Task<FetchAnswer> waiting = get("slow");
  loop.runReady();

  // Destroying the HttpService must fail both the pending fetch and the pending read, and runReady
  // delivers those failures to the tasks.
  http.reset();
  loop.runReady();
  ASSERT_TRUE(waiting.done());
  ASSERT_TRUE(reading.done());
  EXPECT_EQ(errorText(failureOf(waiting)), "the HTTP client has stopped");
  EXPECT_EQ(errorText(failureOf(reading)), "the HTTP client has stopped");
  // Releasing both handlers lets the server stop at teardown.
  answer->release();
  endless.goOn();
}

TEST_F(HostFetchTest, ARefusedUrlFailsLikeAMissingAnswer) {
  server.start();
  FetchRequest request;
  std::exception_ptr failure =
      failureOf(fetch("https://elsewhere.example/api/me", std::move(request)));
  EXPECT_EQ(errorText(failure), "forbidden url: https://elsewhere.example/api/me");
}

}  // namespace
}  // namespace quillmark
