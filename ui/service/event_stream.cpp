#include "ui/service/event_stream.hpp"

#include <algorithm>
#include <utility>

#include "ui/async/loop.hpp"
#include "ui/async/sleep.hpp"
#include "ui/service/read_event_stream.hpp"

namespace quillmark {

namespace {

// A connection that lived this long before it went down starts the delays over.
constexpr std::int64_t kStableMs = 60'000;

}  // namespace

// What the connection loop shares with the EventStream; it outlives the
// EventStream until the loop has ended.
struct EventStream::Core {
  OpenEventStream open;
  std::function<void(const StreamEvent&)> handler;
  EventStreamOptions options;
  ValueCell<EventStreamState> state{EventStreamState::off};
  bool running = false;
  bool looping = false;
  std::optional<CancelSource> connection;
  std::optional<CancelSource> wait;
  std::optional<Loop::TimerId> silence;
  std::optional<std::string> lastEventId;

  // (Re)starts the silence limit of `current`: when it runs out, the
  // connection is cancelled.
  void armSilence(const CancelSource& current) {
    disarmSilence();
    silence = Loop::current().startTimer(options.silenceMs, [current] { current.cancel(); });
  }

  void disarmSilence() {
    if (silence) Loop::current().cancelTimer(*silence);
    silence.reset();
  }

  std::int64_t delayBefore(int attempt) const {
    const auto last = static_cast<int>(options.reconnectMs.size());
    return options.reconnectMs[static_cast<std::size_t>(std::min(attempt, last) - 1)];
  }
};

EventStream::EventStream(OpenEventStream open, std::function<void(const StreamEvent&)> handler,
                         EventStreamOptions options)
    : core_(std::make_shared<Core>()) {
  core_->open = std::move(open);
  core_->handler = std::move(handler);
  core_->options = std::move(options);
}

EventStream::~EventStream() { stop(); }

void EventStream::start() {
  core_->running = true;
  if (core_->looping) return;  // the active loop carries on
  core_->looping = true;
  connectionLoop(core_).detach();
}

void EventStream::stop() {
  core_->running = false;
  if (core_->connection) core_->connection->cancel();
  if (core_->wait) core_->wait->cancel();
}

ValueCell<EventStreamState>& EventStream::state() { return core_->state; }

bool EventStream::live() const { return core_->state.value() == EventStreamState::live; }

Task<void> EventStream::connectionLoop(std::shared_ptr<Core> core) {
  int attempt = 0;
  while (core->running) {
    CancelSource connection;
    core->connection = connection;
    std::optional<std::int64_t> answeredAt;
    try {
      core->state.set(EventStreamState::connecting);
      const CancelToken abort = connection.token();
      Task<FetchAnswer> opening = core->open(abort, core->lastEventId);
      FetchAnswer answer = co_await opening;
      if (!answer.body) throw NetworkError("The stream has no body");
      answeredAt = Loop::current().nowMs();
      core->armSilence(connection);
      if (core->running) core->state.set(EventStreamState::live);

      std::function<void()> onChunk = [core, connection] { core->armSilence(connection); };
      std::function<bool(const StreamEvent&)> onEvent = [core](const StreamEvent& event) {
        if (!core->running) return false;
        if (event.id) core->lastEventId = event.id;
        try {
          core->handler(event);
        } catch (...) {
          // A failing handler loses its event, never the stream.
        }
        return true;
      };
      Task<void> reading = readEventStream(answer, onChunk, onEvent, connection);
      co_await reading;
    } catch (const ApiError& error) {
      // Once stopped, nothing is asked of the owner any more.
      if (core->running && core->options.refused && core->options.refused(error)) {
        core->running = false;
      }
    } catch (...) {
      // No answer, no body, silence, a stream past its bounds: reconnect.
    }
    core->disarmSilence();
    connection.cancel();
    if (!core->running) break;

    core->state.set(EventStreamState::down);
    const bool lasted = answeredAt && Loop::current().nowMs() - *answeredAt >= kStableMs;
    attempt = lasted ? 1 : attempt + 1;
    CancelSource wait;
    core->wait = wait;
    try {
      Task<void> waiting = sleep(core->delayBefore(attempt), wait.token());
      co_await waiting;
    } catch (const CancelledError&) {
      // stop() cut the wait short.
    }
    core->wait.reset();
  }
  core->connection.reset();
  core->looping = false;
  core->state.set(EventStreamState::off);
}

}  // namespace quillmark
