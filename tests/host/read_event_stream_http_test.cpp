// Reading an event stream over the real transport: the fetch port, the HTTP
// service and a loopback server that sends the stream in pieces.
#include "ui/service/read_event_stream.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_fetch.hpp"
#include "tests/support/host/endless_body.hpp"
#include "tests/support/host/loopback_server.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/service/event_stream_parser.hpp"

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::waitForTask;
using testing::waitUntil;

class ReadEventStreamOverHttpTest : public ::testing::Test {
 protected:
  // The stream at `path`, fetched under `connection`'s token.
  FetchAnswer opened(const std::string& path) {
    FetchRequest request;
    // The request is tied to `connection`'s token, so cancelling `connection` ends the fetch and
    // its stream.
    request.abort = connection.token();
    return waitForTask(loop, fetch(server.url(path), std::move(request)));
  }

  testing::LoopbackServer server;
  testing::TempDir temp;
  // The server's own address is the service address, so the guard lets the fetch reach the
  // loopback server.
  Capability capability = mainCapability(server.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  HttpService http{loop, guard};
  Fetch fetch = hostFetch(http);
  CancelSource connection;
};

TEST_F(ReadEventStreamOverHttpTest, PiecesCutInsideLineEndsAndCharactersReadAsWhole) {
  // Each piece goes out once the one before it has arrived, so that the
  // client sees every cut.
  const std::vector<std::string> pieces = {
      "\xEF\xBB", "\xBF" "data: Gr\xC3", "\xBC\xC3\x9F\r", "\nid: 7\r", "\n\r",
      "\n: keep-alive\revent: release\ndata: \xE2\x82", "\xAC\xF0\x9F", "\x8E\xAE\r\n", "\r\n"};
  // The server writes a piece and then waits up to 10 s for the client to report a chunk; if a
  // write or that wait fails, the provider returns false and the stream ends.
  std::counting_semaphore<> arrived{0};
  server.routes().Get("/api/events/app", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
      for (const std::string& piece : pieces) {
        if (!sink.write(piece.data(), piece.size()) || !arrived.try_acquire_for(10s)) return false;
      }
      sink.done();
      return true;
    });
  });
  server.start();

  FetchAnswer answer = opened("api/events/app");
  std::vector<StreamEvent> events;
  // Each chunk the client receives releases the server to send the next piece.
  std::function<void()> onChunk = [&] { arrived.release(); };
  std::function<bool(const StreamEvent&)> onEvent = [&](const StreamEvent& event) {
    events.push_back(event);
    return true;
  };
  waitForTask(loop, readEventStream(answer, onChunk, onEvent, connection));
  // The byte-order mark is dropped, and a CR and LF split across pieces count as one line end.
  // Split characters are joined whole, and the ": keep-alive" comment line is skipped. A lone CR
  // ends "event: release" as its own line, the first event's type is "message", and id 7 carries
  // over to the second event.
  EXPECT_EQ(events, (std::vector<StreamEvent>{
                        {"message", "Gr\xC3\xBC\xC3\x9F", "7"},
                        {"release", "\xE2\x82\xAC\xF0\x9F\x8E\xAE", "7"},
                    }));
}

TEST_F(ReadEventStreamOverHttpTest, TheServerSeesTheConnectionCloseHoweverTheReadingEnds) {
  struct Case {
    const char* what;
    std::string first;  // what the server sends before it waits
    std::function<bool(const StreamEvent&)> onEvent;
    bool cancelWhileReading;
    // An empty `failure` means the reading is expected to complete without throwing.
    std::string failure;  // empty: it completes
  };
  const auto goOn = [](const StreamEvent&) { return true; };
  // Four ways the reading ends: the handler stops it, the handler throws, the connection is
  // cancelled, or a line grows past the parser's limit.
  const Case cases[] = {
      {"the reader stops", "data: 1\n\ndata: 2\n\n", [](const StreamEvent&) { return false; },
       false, ""},
      {"a handler fails", "data: 1\n\n",
       [](const StreamEvent&) -> bool { throw std::runtime_error("handler broke"); }, false,
       "handler broke"},
      {"the stream is stopped", "data: 1\n\n", goOn, true, "cancelled"},
      {"a line never ends", "data: " + std::string(EventStreamParser::kMaxLineBytes, 'x'), goOn,
       false, "The event stream sent a line longer than 65536 bytes."},
  };
  std::vector<std::unique_ptr<testing::EndlessBody>> endless;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case gets its own path on the server, with its own first text and ": more\n".
    endless.push_back(std::make_unique<testing::EndlessBody>(
        server, "/api/events/" + std::to_string(i), cases[i].first, ": more\n"));
  }
  server.start();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // A new source for each case, since the one before it may have been cancelled.
    connection = CancelSource();
    // Held to the end, so that only the reader can have closed the connection.
    FetchAnswer answer = opened("api/events/" + std::to_string(i));
    std::function<void()> onChunk = [] {};
    int seen = 0;
    std::function<bool(const StreamEvent&)> onEvent = [&](const StreamEvent& event) {
      ++seen;
      return c.onEvent(event);
    };
    Task<void> reading = readEventStream(answer, onChunk, onEvent, connection);
    if (c.cancelWhileReading) {
      // The first event has come, and the reader waits for more.
      ASSERT_TRUE(waitUntil(loop, [&] { return seen == 1; }));
      connection.cancel();
    }
    std::string failure;
    try {
      waitForTask(loop, reading);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, c.failure);
    // The body is let go on before checking that the server saw the client leave.
    endless[i]->goOn();
    EXPECT_TRUE(endless[i]->clientWentAway());
  }
}

}  // namespace
}  // namespace quillmark
