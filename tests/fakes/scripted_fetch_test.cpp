/*
 * Tests the fake that stands in for the network. Answers are scripted per method and URL and
 * handed out in the order they were scripted, and each request is recorded. A request with nothing
 * scripted both records a test failure and throws. The request's abort token is honoured before
 * sending, while the answer is awaited and while the body is read, each time ending in
 * CancelledError. Streamed bodies are fed by hand and can be ended with a failure.
 */
#include "tests/support/scripted_fetch.hpp"

#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

class ScriptedFetchTest : public ::testing::Test {
 protected:
  // Builds a request with only the abort token set and sends it through the fake's fetch function.
  Task<FetchAnswer> get(const std::string& url, CancelToken abort = {}) {
    FetchRequest request;
    request.abort = std::move(abort);
    return fetch_(url, std::move(request));
  }

  VirtualLoop loop_;
  ScriptedFetch script_;
  // Initialised after script_, because members are built in declaration order.
  Fetch fetch_ = script_.fetch();
};

TEST_F(ScriptedFetchTest, AnswersInTheOrderScriptedAndRecordsEveryRequest) {
  script_.answer("GET", "http://svc/api/me", 401, "{\"error\":\"Not signed in\"}");
  script_.answer("GET", "http://svc/api/me", 200, "{\"name\":\"Thrall\"}");
  FetchAnswer first = runTask(loop_, get("http://svc/api/me"));
  EXPECT_EQ(first.status, 401);
  EXPECT_EQ(runTask(loop_, first.json(1024))["error"], "Not signed in");
  EXPECT_EQ(runTask(loop_, runTask(loop_, get("http://svc/api/me")).text(1024)), "{\"name\":\"Thrall\"}");
  EXPECT_EQ(script_.requests().size(), 2u);
  EXPECT_EQ(script_.unused(), 0u);
}

// The outer macro checks that a non-fatal gtest failure with this text is recorded, and the inner
// one checks that the call also throws.
TEST_F(ScriptedFetchTest, ARequestNothingWasScriptedForFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(runTask(loop_, get("http://svc/api/addon/latest")), std::runtime_error),
                          "nothing scripted for GET http://svc/api/addon/latest");
}

TEST_F(ScriptedFetchTest, TheAbortTokenEndsTheWaitAndTheBody) {
  // Before the request, while the answer is on its way, and while the body is read.
  CancelSource early;
  early.cancel();
  script_.answer("GET", "http://svc/a", 200, "x");
  EXPECT_THROW(runTask(loop_, get("http://svc/a", early.token())), CancelledError);

  // The handler's task never completes, so only the cancel can end the wait. runReady lets the
  // request start before the cancel.
  Deferred<FetchAnswer> never;
  script_.handle("GET", "http://svc/slow", [never](const ScriptedFetch::Request&) { return never.task(); });
  CancelSource waiting;
  Task<FetchAnswer> slow = get("http://svc/slow", waiting.token());
  loop_.runReady();
  waiting.cancel();
  EXPECT_THROW(runTask(loop_, slow), CancelledError);

  auto body = std::make_shared<StreamedBody>();
  script_.answer("GET", "http://svc/api/events/app", FetchAnswer{200, "OK", {}, body});
  CancelSource reading;
  FetchAnswer stream = runTask(loop_, get("http://svc/api/events/app", reading.token()));
  body->push("event: account\n");
  EXPECT_EQ(runTask(loop_, stream.nextChunk()), "event: account\n");
  // This chunk is asked for before anything more is pushed, so it is still pending when the token
  // is cancelled.
  Task<std::optional<std::string>> next = stream.nextChunk();
  loop_.runReady();
  reading.cancel();
  EXPECT_THROW(runTask(loop_, next), CancelledError);

  // Cancelling after the answer has arrived still stops the later body read.
  script_.answer("GET", "http://svc/b", 200, "whole");
  CancelSource late;
  FetchAnswer answered = runTask(loop_, get("http://svc/b", late.token()));
  late.cancel();
  EXPECT_THROW(runTask(loop_, answered.bytes(1024)), CancelledError);
}

// A partial push leaves bytes() waiting for the body to end. fail then makes the whole read throw.
TEST_F(ScriptedFetchTest, AStreamedBodyCanEndOrBreak) {
  auto body = std::make_shared<StreamedBody>();
  script_.answer("GET", "http://svc/download", FetchAnswer{200, "OK", {}, body});
  FetchAnswer answer = runTask(loop_, get("http://svc/download"));
  Task<std::string> whole = answer.bytes(1024);
  body->push("PK\x03\x04");
  loop_.runReady();
  EXPECT_FALSE(whole.done());
  body->fail("connection reset");
  EXPECT_THROW(runTask(loop_, whole), std::runtime_error);
}

}  // namespace
}  // namespace quillmark::testing
