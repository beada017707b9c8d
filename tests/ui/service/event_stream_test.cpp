/*
 * Drives EventStream through a fixture whose scripted fetch answers connection attempts in queued
 * order, on a virtual loop where time moves only on advance. Each queued answer is a status, no
 * answer, no body, a live body or a hanging request. Every state change is recorded through the
 * state subscription. The tests check retry times, the silence timeout, restarts, the
 * Last-Event-ID sent, and what handler failures and refusals do. The stream connects through
 * ServiceApi::appEvents, its handler records each event and may run whenEvent or throw, and its
 * options count a 404 as a refusal.
 */
#include "ui/service/event_stream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/service/stream_script.hpp"
#include "ui/service/service_api.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {

// Names are indexed by the enum's value, so their order follows EventStreamState's: off,
// connecting, live, down.
void PrintTo(EventStreamState state, std::ostream* out) {
  const char* names[] = {"off", "connecting", "live", "down"};
  *out << names[static_cast<int>(state)];
}

namespace {

using State = EventStreamState;
using States = std::vector<EventStreamState>;
using testing::StreamedBody;

constexpr const char* kUrl = "https://svc.example/api/events/app";

// Matches header names without regard to case and gives the first value found.
std::optional<std::string> headerOf(const FetchRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (toLowerText(key) == toLowerText(name)) return value;
  }
  return std::nullopt;
}

class EventStreamTest : public ::testing::Test {
 protected:
  EventStreamTest() {
    // The recorded states begin with off before start is called, so subscribing reports the
    // current value at once.
    stateSubscription = stream.state().subscribe([this](State state) { states.push_back(state); });
  }

  // Moves time on in steps of `stepMs`, feeding the live body a comment each time.
  void keepAlive(StreamedBody& body, std::int64_t ms, std::int64_t stepMs = 30'000) {
    // The last step is cut short: 70000 ms in 30000 ms steps advances 30000, 30000, then 10000.
    // Ready work runs after each comment, so the stream sees the bytes before time moves again.
    for (std::int64_t passed = 0; passed < ms; passed += stepMs) {
      loop.advance(std::min(stepMs, ms - passed));
      body.push(":keep-alive\n");
      loop.runReady();
    }
  }

  testing::ScriptedFetch script;
  ServiceApi api{"https://svc.example/", script.fetch(),
                 [] { return readyTask(std::optional<std::string>()); }, [] { return ClientInfo{}; }};
  std::vector<StreamEvent> events;
  bool handlerFails = false;
  std::function<void()> whenEvent = [] {};
  States states;
  Subscription stateSubscription;
  testing::VirtualLoop loop;
  testing::StreamScript connections{script, loop, "GET", kUrl};
  EventStream stream{
      [this](CancelToken abort, std::optional<std::string> lastEventId) {
        // No last id becomes the empty text, which appEvents sends without a Last-Event-ID header,
        // as the service test shows.
        return api.appEvents(std::move(abort), lastEventId.value_or(""));
      },
      [this](const StreamEvent& event) {
        events.push_back(event);
        whenEvent();
        // The event is recorded before the throw, so a failing handler still counts its events.
        if (handlerFails) throw std::runtime_error("handler broke");
      },
      [] {
        EventStreamOptions options;
        options.refused = [](const ApiError& error) { return error.status() == 404; };
        return options;
      }()};
};

TEST_F(EventStreamTest, FailuresBackOffStepByStepAndStopCutsTheLongWaitShort) {
  connections.status(503);
  connections.noAnswer();
  connections.noBody();
  connections.status(429);
  connections.status(500);
  connections.status(503);
  connections.status(502);
  stream.start();
  ASSERT_TRUE(loop.runUntil([&] { return connections.askedAt().size() == 7; }));
  // The gaps are 1, 3, 10, 30, 60 and 60 seconds: the wait grows step by step and holds at 60 s.
  // No answer and no body count as failures just like a bad status.
  EXPECT_EQ(connections.askedAt(),
            (std::vector<std::int64_t>{0, 1'000, 4'000, 14'000, 44'000, 104'000, 164'000}));
  loop.runReady();
  EXPECT_EQ(stream.state().value(), State::down);

  // One second into the 60 s wait.
  loop.advance(1'000);
  // Stopping inside a wait ends it: no timer is left, and no request follows even ten minutes
  // later.
  stream.stop();
  loop.runReady();
  EXPECT_EQ(stream.state().value(), State::off);
  EXPECT_EQ(loop.pendingTimers(), 0u);
  loop.advance(600'000);
  EXPECT_EQ(connections.askedAt().size(), 7u);
  States expected{State::off};
  for (int i = 0; i < 7; ++i) {
    expected.push_back(State::connecting);
    expected.push_back(State::down);
  }
  expected.push_back(State::off);
  EXPECT_EQ(states, expected);
}

TEST_F(EventStreamTest, AnyBytesKeepItLiveAndSeventySecondsOfSilenceReconnect) {
  std::shared_ptr<StreamedBody> body = connections.live();
  stream.start();
  loop.runReady();
  EXPECT_EQ(stream.state().value(), State::live);

  keepAlive(*body, 10 * 60'000);
  EXPECT_EQ(stream.state().value(), State::live);
  EXPECT_EQ(connections.askedAt().size(), 1u);

  std::shared_ptr<StreamedBody> second = connections.live();
  // After the last keep-alive, 69999 ms of silence keep the stream live, and the 70000th ms drops
  // it and cancels the first request. The reconnect comes 1 s later, the first step, because the
  // connection lived over a minute.
  loop.advance(69'999);
  EXPECT_EQ(stream.state().value(), State::live);
  loop.advance(1);
  EXPECT_EQ(stream.state().value(), State::down);
  EXPECT_TRUE(connections.requests()[0].abort.cancelled());
  loop.advance(999);
  EXPECT_EQ(connections.askedAt().size(), 1u);
  loop.advance(1);
  loop.runReady();
  EXPECT_EQ(connections.askedAt().size(), 2u);
  EXPECT_EQ(stream.state().value(), State::live);
  EXPECT_EQ(states, (States{State::off, State::connecting, State::live, State::down,
                            State::connecting, State::live}));
}

TEST_F(EventStreamTest, AConnectionThatLivedAMinuteStartsTheDelaysOver) {
  struct Case {
    std::int64_t livedMs;
    std::int64_t delayMs;
  };
  for (const Case& c : {Case{2 * 60'000, 1'000}, Case{60'000, 1'000}, Case{59'000, 10'000}}) {
    SCOPED_TRACE(c.livedMs);
    // Each case builds a new stream without options, so no delay carries over. The loop and script
    // are shared, which is why askedAt is counted from first.
    EventStream lasting(
        [this](CancelToken abort, std::optional<std::string>) {
          return api.appEvents(std::move(abort), "");
        },
        [](const StreamEvent&) {});
    // Two failures (1 s and 3 s waits), then a live connection.
    connections.status(503);
    connections.status(503);
    std::shared_ptr<StreamedBody> body = connections.live();
    const std::size_t first = connections.askedAt().size();
    lasting.start();
    ASSERT_TRUE(loop.runUntil([&] { return lasting.live(); }));
    keepAlive(*body, c.livedMs);
    body->end();
    const std::int64_t droppedAt = loop.monotonicMs();
    connections.hanging();
    // first + 4 counts the two failures, the live connection and the one reconnect; hanging keeps
    // that last request open.
    ASSERT_TRUE(loop.runUntil([&] { return connections.askedAt().size() == first + 4; }));
    EXPECT_EQ(connections.askedAt().back() - droppedAt, c.delayMs);
    // Stopping and then running ready work ends the hanging request before the next case queues
    // its answers.
    lasting.stop();
    loop.runReady();
  }
}

TEST_F(EventStreamTest, StartingAgainKeepsTheOneLoop) {
  connections.hanging();
  stream.start();
  stream.start();
  loop.runReady();
  EXPECT_EQ(connections.askedAt().size(), 1u);

  // Started again before the stop took effect: the loop carries on.
  stream.stop();
  // Started again before the stop ran: the first request is still cancelled and the state goes
  // down. The loop then waits 1 s and reconnects instead of going off, and a start while live asks
  // for nothing new.
  stream.start();
  loop.runReady();
  EXPECT_TRUE(connections.requests()[0].abort.cancelled());
  EXPECT_EQ(stream.state().value(), State::down);
  connections.live();
  loop.advance(1'000);
  loop.runReady();
  stream.start();
  loop.runReady();
  EXPECT_EQ(connections.askedAt(), (std::vector<std::int64_t>{0, 1'000}));
  EXPECT_EQ(states,
            (States{State::off, State::connecting, State::down, State::connecting, State::live}));
}

TEST_F(EventStreamTest, TheLastEventIdGoesWithEveryNewConnection) {
  std::shared_ptr<StreamedBody> body = connections.live();
  stream.start();
  loop.runReady();
  body->push("id: 41\ndata: a\n\n");
  body->end();
  body = connections.live();
  loop.advance(1'000);
  loop.runReady();
  body->push("data: b\n\n");
  loop.runReady();

  // Kept across a stop and a start.
  stream.stop();
  loop.runReady();
  body = connections.live();
  stream.start();
  loop.runReady();
  body->push("id\ndata: c\n\n");
  body->end();
  connections.live();
  loop.advance(1'000);
  loop.runReady();

  std::vector<FetchRequest> sent = connections.requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(headerOf(sent[0], "Last-Event-ID"), std::nullopt);
  EXPECT_EQ(headerOf(sent[1], "Last-Event-ID"), "41");
  EXPECT_EQ(headerOf(sent[2], "Last-Event-ID"), "41");
  // Each connection reads with a new parser, so b carries no id, while the stream keeps 41 for the
  // next connection and across a stop and start. An id line without a value sets the empty id,
  // which is sent as no header.
  EXPECT_EQ(headerOf(sent[3], "Last-Event-ID"), std::nullopt);
  EXPECT_EQ(events, (std::vector<StreamEvent>{{"message", "a", "41"},
                                              {"message", "b", std::nullopt},
                                              {"message", "c", ""}}));
}

TEST_F(EventStreamTest, AFailingHandlerLosesItsEventNotTheStream) {
  handlerFails = true;
  std::shared_ptr<StreamedBody> body = connections.live();
  stream.start();
  loop.runReady();
  body->push("data: 1\n\ndata: 2\n\n");
  loop.runReady();
  body->push("data: 3\n\n");
  loop.runReady();
  // All three events reach the handler even though each throws, and the stream stays live on its
  // one request.
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(stream.state().value(), State::live);
  EXPECT_EQ(connections.askedAt().size(), 1u);
}

TEST_F(EventStreamTest, ARefusalGoesStraightToOffAndStopsTheEventsAtOnce) {
  std::shared_ptr<StreamedBody> body = connections.live();
  stream.start();
  loop.runReady();
  body->end();
  connections.status(404);
  loop.advance(1'000);
  loop.runReady();
  // The 404 on reconnect is a refusal: the stream goes straight from connecting to off, with no
  // retry timer.
  EXPECT_EQ(stream.state().value(), State::off);
  EXPECT_EQ(loop.pendingTimers(), 0u);
  EXPECT_EQ(states, (States{State::off, State::connecting, State::live, State::down,
                            State::connecting, State::off}));

  // Started again, and stopped from its handler: the chunk's later events
  // are not handed on.
  body = connections.live();
  stream.start();
  loop.runReady();
  whenEvent = [this] { stream.stop(); };
  body->push("data: 1\n\ndata: 2\n\n");
  loop.runReady();
  // Stopping from the handler keeps the chunk's second event from being delivered and aborts the
  // request.
  EXPECT_EQ(events, (std::vector<StreamEvent>{{"message", "1", std::nullopt}}));
  EXPECT_EQ(stream.state().value(), State::off);
  EXPECT_TRUE(connections.requests().back().abort.cancelled());
}

}  // namespace
}  // namespace quillmark
