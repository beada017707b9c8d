// EventStream: keeps one server-sent event stream connected. It opens the
// stream, reads its events into the handler, drops a connection that stays
// silent too long, reconnects after stepped delays, sends the last event id it
// received with each new connection, and stops for good when the service
// refuses it.
//
// There is at most one connection loop, also when start() comes again before a
// stop() took effect; stop() cancels the connection and cuts a reconnect wait
// short at once, and the loop then ends with the state "off". A failing handler
// never stops the stream.
//
// The loop keeps what it needs alive by itself: destroying the EventStream
// stops it, and the loop then ends on its own, without calling the handler, the
// open operation or the refused test again. The state cell lives until then.
// Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/ports/fetch.hpp"
#include "ui/service/errors.hpp"
#include "ui/service/stream_event.hpp"

namespace quillmark {

enum class EventStreamState { off, connecting, live, down };

// Opens one connection: completes with the stream's answer (a failed status as
// ApiError, no answer as NetworkError). `lastEventId` is the `id` of the last
// event received, when there was one.
using OpenEventStream = std::function<Task<FetchAnswer>(
    CancelToken abort, std::optional<std::string> lastEventId)>;

struct EventStreamOptions {
  // The longest time without any bytes on a live connection.
  std::int64_t silenceMs = 70'000;
  // The waits before reconnect attempts 1, 2, ...; the last one repeats. At
  // least one.
  std::vector<std::int64_t> reconnectMs = {1'000, 3'000, 10'000, 30'000, 60'000};
  // Says whether an ApiError that ended a connection stops the stream for good.
  std::function<bool(const ApiError&)> refused;
};

class EventStream {
 public:
  EventStream(OpenEventStream open, std::function<void(const StreamEvent&)> handler,
              EventStreamOptions options = EventStreamOptions());
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  ~EventStream();

  void start();
  void stop();

  ValueCell<EventStreamState>& state();
  bool live() const;

 private:
  struct Core;
  static Task<void> connectionLoop(std::shared_ptr<Core> core);

  std::shared_ptr<Core> core_;
};

}  // namespace quillmark
