/*
 * Drives an app event stream against a scripted service and a virtual clock, feeding it
 * server-sent events and refused connections and checking which handlers run and what state the
 * stream settles in. The rig records each handler call as one line of text, so a test compares a
 * single list of strings. The standing handler throws for the status boom and the refused handler
 * throws every time, so the tests also show the stream carrying on after a handler fails.
 */
#include "ui/service/app_event_stream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/service/stream_script.hpp"

namespace quillmark {
namespace {

using testing::StreamedBody;

constexpr const char* kUrl = "https://svc.example/api/events/app";

// An app stream over a scripted service, noting every handler call as text.
struct AppStreamRig {
  AppEventHandlers handlers() {
    AppEventHandlers given;
    given.standing = [this](const std::string& status) {
      calls.push_back("standing " + status);
      if (status == "boom") throw std::runtime_error("handler broke");
    };
    given.release = [this](const ReleaseNotice& notice) {
      calls.push_back("release " + notice.kind + " " + notice.version);
    };
    given.refused = [this](const ApiError& error) {
      calls.push_back("refused " + std::to_string(error.status()));
      throw std::runtime_error("handler broke");
    };
    given.formatRefused = [this] { calls.push_back("format refused"); };
    return given;
  }

  testing::ScriptedFetch script;
  ServiceApi api{"https://svc.example/", script.fetch(),
                 [] { return readyTask(std::optional<std::string>("t0ken")); },
                 [] { return ClientInfo{}; }};
  std::vector<std::string> calls;
  testing::VirtualLoop loop;
  testing::StreamScript connections{script, loop, "GET", kUrl};
  // Declared last so it is built after the api and the other parts it uses and destroyed before
  // them. handlers() captures this, so the calls vector must outlive the stream.
  AppEventStream stream{api, handlers()};
};

TEST(AppEventStream, EachEventOfTheRightShapeReachesItsHandler) {
  AppStreamRig rig;
  std::shared_ptr<StreamedBody> body = rig.connections.live();
  rig.stream.start();
  rig.loop.runReady();
  // Only events whose name and data fit are handed on. An account status must be a string, and a
  // release must be of kind addon or app with a string version. A format event calls formatRefused
  // only when accepted is false. Bad JSON, a non-object body, an unnamed event and an unknown name
  // are skipped, and the last account event still arrives after all of them.
  const char* stream[] = {
      "event: account\ndata: {\"status\":\"approved\"}\n\n",
      "event: account\ndata: {\"status\":3}\n\n",
      "event: account\ndata: {\"status\":\"boom\"}\n\n",
      "event: release\ndata: {\"kind\":\"addon\",\"version\":\"1.2.0\"}\n\n",
      "event: release\ndata: {\"kind\":\"app\",\"version\":\"0.3.0\"}\n\n",
      "event: release\ndata: {\"kind\":\"theme\",\"version\":\"1\"}\n\n",
      "event: release\ndata: {\"kind\":\"app\",\"version\":2}\n\n",
      "event: format\ndata: {\"accepted\":true}\n\n",
      "event: format\ndata: {\"accepted\":0}\n\n",
      "event: format\ndata: {}\n\n",
      "event: format\ndata: {\"accepted\":false}\n\n",
      "event: account\ndata: not json\n\n",
      "event: account\ndata: [\"pending\"]\n\n",
      "data: {\"status\":\"blocked\"}\n\n",
      "event: device\ndata: {\"status\":\"blocked\"}\n\n",
      "event: account\ndata: {\"status\":\"pending\"}\n\n",
  };
  for (const char* event : stream) body->push(event);
  rig.loop.runReady();
  EXPECT_EQ(rig.calls,
            (std::vector<std::string>{"standing approved", "standing boom", "release addon 1.2.0",
                                      "release app 0.3.0", "format refused", "standing pending"}));
  EXPECT_EQ(rig.stream.state().value(), EventStreamState::live);
}

TEST(AppEventStream, EveryRefusalIsHandedOnAndOnly401403And404StopTheStream) {
  struct Case {
    int status;
    bool stops;
  };
  const Case cases[] = {{401, true},  {403, true},  {404, true},  {400, false},
                        {429, false}, {500, false}, {503, false}};
  // Each status gets a fresh rig. The refused handler sees every status once. 401, 403 and 404
  // leave the stream off with no retry timer. Any other status leaves it down, and after one
  // second on the virtual clock it reconnects to the connection scripted as live.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    AppStreamRig rig;
    rig.connections.status(c.status);
    rig.stream.start();
    rig.loop.runReady();
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"refused " + std::to_string(c.status)}));
    if (c.stops) {
      EXPECT_EQ(rig.stream.state().value(), EventStreamState::off);
      EXPECT_EQ(rig.loop.pendingTimers(), 0u);
    } else {
      EXPECT_EQ(rig.stream.state().value(), EventStreamState::down);
      rig.connections.live();
      rig.loop.advance(1'000);
      rig.loop.runReady();
      EXPECT_EQ(rig.stream.state().value(), EventStreamState::live);
    }
    // Stops the stream and drains the loop so the rig is torn down with no connection in progress.
    rig.stream.stop();
    rig.loop.runReady();
  }
}

}  // namespace
}  // namespace quillmark
