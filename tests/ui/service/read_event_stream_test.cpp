/*
 * Checks readEventStream on a fetched streamed answer. It reports each body chunk through its
 * chunk callback before that chunk's events, passes each event to its event callback, and cancels
 * the connection's source however the read ends. fetched answers the URL with the given body and
 * fetches it under the connection's token. failureOf then runs ready work and takes the task's
 * exception, if any.
 */
#include "ui/service/read_event_stream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/service/event_stream_parser.hpp"

namespace quillmark {
namespace {

using testing::ScriptedFetch;
using testing::StreamedBody;

constexpr const char* kUrl = "https://svc.example/api/events/app";

class ReadEventStreamTest : public ::testing::Test {
 protected:
  // A streamed answer fetched under `connection`'s token, as a stream's is.
  FetchAnswer fetched(std::shared_ptr<StreamedBody> body) {
    script.answer("GET", kUrl, FetchAnswer{200, "OK", {}, std::move(body)});
    FetchRequest request;
    request.abort = connection.token();
    return testing::runTask(loop, script.fetch()(kUrl, std::move(request)));
  }

  // Expects the task to be done after ready work alone, so each ending must finish without time
  // passing.
  std::exception_ptr failureOf(const Task<void>& task) {
    loop.runReady();
    EXPECT_TRUE(task.done());
    try {
      testing::runTask(loop, task);
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  testing::VirtualLoop loop;
  ScriptedFetch script;
  CancelSource connection;
  std::vector<std::string> seen;
  std::function<void()> onChunk = [this] { seen.push_back("chunk"); };
};

TEST_F(ReadEventStreamTest, EveryChunkIsReportedBeforeItsEventsAndTheEndClosesTheConnection) {
  auto body = std::make_shared<StreamedBody>();
  FetchAnswer answer = fetched(body);
  Task<void> reading = readEventStream(
      answer, onChunk,
      [this](const StreamEvent& event) {
        seen.push_back(event.event + ":" + event.data);
        return true;
      },
      connection);
  // The CR that ends "data: a" and the LF at the start of the next chunk make one line end. The
  // blank line after them ends block a, and block b ends at the fourth chunk's first LF. The block
  // "data: d" never ends, so it is dropped.
  for (const char* chunk : {":keep-alive\n", "data: a\r", "\n\r\nevent: b\ndata: c\n", "\ndata: d\n"}) {
    body->push(chunk);
    loop.runReady();
  }
  // While the body is still open, the connection stays up.
  EXPECT_FALSE(connection.cancelled());
  body->end();
  EXPECT_EQ(failureOf(reading), nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"chunk", "chunk", "chunk", "message:a", "chunk",
                                            "b:c"}));
  EXPECT_TRUE(connection.cancelled());
}

TEST_F(ReadEventStreamTest, EveryOtherEndingClosesTheConnectionToo) {
  struct Case {
    const char* what;
    std::function<bool(const StreamEvent&)> onEvent;
    // What happens once the first chunk's events have been read.
    std::function<void(StreamedBody&, CancelSource&)> then;
    std::string failure;  // empty: it completes
    std::vector<std::string> delivered;
  };
  const std::vector<std::string> all = {"1", "2", "3"};
  // Returning false for "2" stops reading after that event, so "3" is never delivered.
  const auto stopAtSecond = [](const StreamEvent& event) { return event.data != "2"; };
  const auto goOn = [](const StreamEvent&) { return true; };
  const Case cases[] = {
      {"the reader stops", stopAtSecond, [](StreamedBody&, CancelSource&) {}, "", {"1", "2"}},
      {"a handler fails",
       [](const StreamEvent& event) -> bool {
         if (event.data == "2") throw std::runtime_error("handler broke");
         return true;
       },
       [](StreamedBody&, CancelSource&) {}, "handler broke", {"1", "2"}},
      {"the connection is cancelled", goOn,
       [](StreamedBody&, CancelSource& source) { source.cancel(); }, "cancelled",
       all},
      {"the body breaks off", goOn,
       [](StreamedBody& body, CancelSource&) { body.fail("connection reset"); },
       "connection reset", all},
      {"a line passes its bound", goOn,
       [](StreamedBody& body, CancelSource&) {
         // kMaxLineBytes + 1 bytes with no line end pass the line bound while the line is still
         // unfinished.
         body.push(std::string(EventStreamParser::kMaxLineBytes + 1, 'x'));
       },
       "The event stream sent a line longer than 65536 bytes.", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh source, since the one before ended cancelled.
    connection = CancelSource();
    auto body = std::make_shared<StreamedBody>();
    FetchAnswer answer = fetched(body);
    std::vector<std::string> data;
    Task<void> reading = readEventStream(
        answer, [] {},
        [&](const StreamEvent& event) {
          data.push_back(event.data);
          return c.onEvent(event);
        },
        connection);
    // All three events come in one chunk, so the cases differ only in what happens during or after
    // it.
    body->push("data: 1\n\ndata: 2\n\ndata: 3\n\n");
    loop.runReady();
    c.then(*body, connection);
    std::exception_ptr failure = failureOf(reading);
    EXPECT_EQ(failure ? errorText(failure) : "", c.failure);
    EXPECT_TRUE(connection.cancelled());
    EXPECT_EQ(data, c.delivered);
  }
}

}  // namespace
}  // namespace quillmark
