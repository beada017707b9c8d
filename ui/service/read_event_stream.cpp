/*
 * Drives an answer's body through an EventStreamParser one chunk at a time, handing each event to
 * `onEvent` until the body ends, `onEvent` gives false or the connection is cancelled. A scoped
 * closer cancels the connection however the coroutine ends.
 */
#include "ui/service/read_event_stream.hpp"

#include <optional>
#include <string>

#include "ui/service/event_stream_parser.hpp"

namespace quillmark {

namespace {

// Cancels the connection when the reading ends, in whatever way; also when the
// frame is destroyed unresumed.
class ConnectionCloser {
 public:
  explicit ConnectionCloser(CancelSource connection) : connection_(std::move(connection)) {}
  ConnectionCloser(const ConnectionCloser&) = delete;
  ConnectionCloser& operator=(const ConnectionCloser&) = delete;
  ~ConnectionCloser() { connection_.cancel(); }

 private:
  CancelSource connection_;
};

}  // namespace

Task<void> readEventStream(FetchAnswer answer, std::function<void()> onChunk,
                           std::function<bool(const StreamEvent&)> onEvent,
                           CancelSource connection) {
  // Declared before anything can throw, so its destructor cancels `connection` on return, on
  // throw, and when the frame is destroyed unresumed.
  const ConnectionCloser closer(connection);
  EventStreamParser parser;
  for (;;) {
    if (connection.cancelled()) throw CancelledError();
    Task<std::optional<std::string>> reading = answer.nextChunk();
    std::optional<std::string> chunk = co_await reading;
    if (!chunk) co_return;
    onChunk();
    parser.feed(*chunk);
    while (std::optional<StreamEvent> event = parser.next()) {
      // Checked again for each event because a callback may cancel the connection, and the rest of
      // the same chunk's events must then not reach `onEvent`.
      if (connection.cancelled()) throw CancelledError();
      if (!onEvent(*event)) co_return;
    }
  }
}

}  // namespace quillmark
