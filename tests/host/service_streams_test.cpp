// The app event stream and the device sign-in against the development service,
// over the real transport. Product timers stay on virtual time; the waits are
// for the network only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_fetch.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/support/fake_ports.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/service/app_event_stream.hpp"
#include "ui/service/device_sign_in.hpp"

namespace quillmark {
namespace {

using devservice::testing::RunningService;
using testing::waitForTask;
using testing::waitUntil;

// Fixture holding a running development service, a guard granting its URL and an HttpService on
// the virtual loop; calls gathers what the handlers report, in order.
class ServiceStreamsTest : public ::testing::Test {
 protected:
  // Client with a fixed token, or none for a device sign-in that has yet to get one.
  ServiceApi apiWith(std::optional<std::string> token) {
    return ServiceApi(
        svc.service().url(), hostFetch(http), [token] { return readyTask(token); },
        [] { return ClientInfo{"0.1.10", std::nullopt, "linux"}; });
  }

  // Asks the service's control endpoint how many streams it still holds open.
  bool noStreamOpen() { return svc.control("GET", "/control/state")["openStreams"] == 0; }

  RunningService svc;
  testing::TempDir temp;
  Capability capability = mainCapability(svc.service().url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  std::vector<std::string> calls;
  testing::VirtualLoop loop;
  HttpService http{loop, guard};
};

TEST_F(ServiceStreamsTest, TheAppStreamHearsItsEventsCatchesUpAfterADropAndEndsWhenRefused) {
  RunningService::SignedIn user = svc.signedIn();
  ServiceApi api = apiWith(user.token);
  AppEventHandlers handlers;
  handlers.standing = [this](const std::string& status) { calls.push_back("standing " + status); };
  handlers.release = [this](const ReleaseNotice& notice) {
    calls.push_back("release " + notice.kind + " " + notice.version);
  };
  handlers.refused = [this](const ApiError& error) {
    calls.push_back("refused " + std::to_string(error.status()));
  };
  handlers.formatRefused = [this] { calls.push_back("format refused"); };
  AppEventStream stream(api, handlers);
  // Waits until exactly count handler calls have been recorded.
  const auto heard = [this](std::size_t count) {
    return waitUntil(loop, [this, count] { return calls.size() == count; });
  };
  const auto stateIs = [&](EventStreamState state) {
    return waitUntil(loop, [&] { return stream.state().value() == state; });
  };

  stream.start();
  ASSERT_TRUE(stateIs(EventStreamState::live));
  svc.control("POST", "/control/addon/release", {{"version", "1.1.0"}});
  svc.control("POST", "/control/accounts/standing",
              {{"account", user.account}, {"standing", "approved"}});
  svc.control("POST", "/control/config", {{"formatAccepted", false}});
  // Three control posts give three events, heard in the order they were posted.
  ASSERT_TRUE(heard(3));

  // Dropped by the service: a second later it reconnects with the last id and
  // gets what it missed.
  svc.control("POST", "/control/streams/drop");
  ASSERT_TRUE(stateIs(EventStreamState::down));
  svc.control("POST", "/control/app/release", {{"version", "9.0.0"}});
  // One virtual second lets the reconnect run; the release posted while the stream was down must
  // arrive as the fourth call.
  loop.advance(1'000);
  ASSERT_TRUE(heard(4));

  // Silent for 70 s: the program drops the connection, and the service sees it go.
  svc.control("POST", "/control/streams/silence", {{"silent", true}});
  // 70 s of virtual silence makes the client drop the stream; the next wait checks the service saw
  // it close.
  loop.advance(70'000);
  ASSERT_TRUE(stateIs(EventStreamState::down));
  ASSERT_TRUE(waitUntil(loop, [this] { return noStreamOpen(); }));
  svc.control("POST", "/control/streams/silence", {{"silent", false}});
  loop.advance(1'000);
  ASSERT_TRUE(stateIs(EventStreamState::live));

  // The token revoked: the service ends the stream at once, which is the
  // second failure in a row, and refuses the next one 3 s later.
  svc.control("POST", "/control/tokens/revoke", {{"token", user.token}});
  ASSERT_TRUE(stateIs(EventStreamState::down));
  // Three virtual seconds later the retry is refused, and the stream turns off rather than
  // retrying again.
  loop.advance(3'000);
  ASSERT_TRUE(stateIs(EventStreamState::off));
  EXPECT_EQ(calls, (std::vector<std::string>{"release addon 1.1.0", "standing approved",
                                             "format refused", "release app 9.0.0",
                                             "refused 401"}));
}

TEST_F(ServiceStreamsTest, ADeviceSignInApprovedInTheBrowserIsWokenByTheDeviceEvent) {
  // Polls every 1 s, and new accounts start approved, so approval alone finishes sign-in.
  svc.control("POST", "/control/config", {{"deviceInterval", 1}, {"newAccounts", "approved"}});
  ServiceApi api = apiWith(std::nullopt);
  testing::FakeUrlOpener opener;
  std::vector<std::int64_t> sleeps;
  std::vector<bool> lives;
  std::string userCode;
  DeviceSignInOptions options;
  options.onCode = [&](const DeviceCode& code) { userCode = code.userCode; };
  options.onLive = [&](bool live) { lives.push_back(live); };
  // Records each requested sleep before passing it to the real timer sleep.
  SignInSleep noted = [&](std::int64_t ms, CancelToken signal) {
    sleeps.push_back(ms);
    return signInTimerSleep(ms, std::move(signal));
  };
  Task<DeviceSignIn> signingIn = runDeviceSignIn(api, opener, "Tavek's desk", options, noted);

  // Waits until the device event stream reports live before moving virtual time.
  ASSERT_TRUE(waitUntil(loop, [&] { return !lives.empty() && lives.back(); }));
  loop.advance(1'000);  // the first poll: not approved yet
  ASSERT_TRUE(waitUntil(loop, [&] { return sleeps.size() == 2; }));
  // The first sleep is the 1 s interval; after the unapproved poll the next asks for 30 s.
  EXPECT_EQ(sleeps, (std::vector<std::int64_t>{1'000, 30'000}));

  svc.control("POST", "/control/device/approve", {{"userCode", userCode}, {"name", "Tavek"}});
  DeviceSignIn signedIn = waitForTask(loop, signingIn);
  // The clock still reads 1000 ms, so the approval event woke the sign-in before the 30 s timer
  // ran.
  EXPECT_EQ(loop.monotonicMs(), 1'000);  // the 30 s sleep was cut short
  EXPECT_EQ(signedIn.user["name"], "Tavek");
  // The new token is checked straight against the service.
  auto me = svc.http().Get("/api/me", RunningService::bearer(signedIn.token));
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 200);
  EXPECT_EQ(opener.opened,
            (std::vector<std::string>{svc.service().url() + "api/device/verify?code=" + userCode}));
  EXPECT_EQ(lives, (std::vector<bool>{false, false, true}));
  // Once signed in, its event stream must be closed on the service side.
  EXPECT_TRUE(waitUntil(loop, [this] { return noStreamOpen(); }));
}

}  // namespace
}  // namespace quillmark
