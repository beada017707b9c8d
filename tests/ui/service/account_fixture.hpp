// The account's tests share this: an Account over the fake vault and a scripted
// service on virtual time, the service's answers to api/me and to the device
// sign-in, sleeps of the sign-in that the test ends, and the texts the account
// shows.
#pragma once

#include "tests/support/fake_ports.hpp"
#include "tests/support/fake_token_vault.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "tests/ui/service/stream_script.hpp"
#include "ui/service/account.hpp"
#include "ui/service/sign_in_errors.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace quillmark {

inline void PrintTo(const AccountState& state, std::ostream* out) {
  static const char* const names[] = {"checking", "signed-out", "signing-in", "active",
                                      "pending",  "blocked",    "unreachable"};
  *out << names[static_cast<int>(state.state)];
  if (state.user) {
    *out << " user " << state.user->name << " tester "
         << (state.user->tester ? (*state.user->tester ? "on" : "off") : "unknown");
  }
  if (state.message) *out << " \"" << *state.message << "\"";
  if (state.userCode) *out << " code " << *state.userCode;
  if (state.verifyUrl) *out << " at " << *state.verifyUrl;
  if (state.waiting) *out << " waiting \"" << *state.waiting << "\"";
  if (state.letIn) *out << (*state.letIn ? " let in" : " not let in");
  if (state.live) *out << (*state.live ? " live" : " not live");
}

namespace testing {

inline constexpr const char* kServiceRoot = "https://svc.example/";
inline constexpr const char* kMeUrl = "https://svc.example/api/me";
inline constexpr const char* kStartUrl = "https://svc.example/api/device/start";
inline constexpr const char* kPollUrl = "https://svc.example/api/device/poll";
inline constexpr const char* kDeviceEventsUrl = "https://svc.example/api/events/device";
inline constexpr const char* kVerifyUrl = "https://svc.example/device?code=WXYZ-1234";

inline constexpr const char* kRevoked = "The sign-in was revoked. Sign in again.";
inline constexpr const char* kCannotReach = "The recordings service cannot be reached right now.";
inline constexpr const char* kWaitingForAdmin = "Waiting for approval by the admin";
inline constexpr const char* kBlockedByAdmin = "This account is blocked by the admin";

inline const AccountUser kNim{"7", "Nim", "discord", true};

inline nlohmann::json userJson(const AccountUser& user) {
  nlohmann::json record = {{"id", user.id}, {"name", user.name}, {"provider", user.provider}};
  if (user.tester) record["tester"] = *user.tester;
  return record;
}

// The answer to api/device/start, with `changes` (null removes a field).
inline nlohmann::json deviceStarted(const nlohmann::json& changes = nlohmann::json::object()) {
  nlohmann::json answer = {{"deviceCode", "dc-1"},
                           {"userCode", "WXYZ-1234"},
                           {"verifyUrl", "device?code=WXYZ-1234"},
                           {"interval", 5},
                           {"expiresIn", 900}};
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      answer.erase(key);
    } else {
      answer[key] = value;
    }
  }
  return answer;
}

// A poll's approval, with the token and Nim.
inline nlohmann::json approved(const std::string& token) {
  return {{"status", "approved"}, {"token", token}, {"user", userJson(kNim)}};
}

// Signing in with the code shown, while the device stream is not live.
inline AccountState codeShown() {
  AccountState state = AccountState::signingIn("WXYZ-1234", kVerifyUrl);
  state.live = false;
  return state;
}

// The sign-in's sleeps: each lasts until the test ends it with end(), or
// fails as the timer sleep does once its signal fires.
class HeldSleeps {
 public:
  SignInSleep operation() {
    return [this](std::int64_t, CancelToken signal) { return hold(std::move(signal)); };
  }

  // Ends the sleep in progress; false when none is.
  bool end() {
    if (!held_ || held_->task().done()) return false;
    held_->resolve();
    return true;
  }

 private:
  Task<void> hold(CancelToken signal) {
    Deferred<void> done;
    held_ = done;
    const CancelRegistration onCancel = signal.onCancel(
        [done] { done.reject(std::make_exception_ptr(signInCancelled())); });
    Task<void> waiting = done.task();
    co_await waiting;
  }

  std::optional<Deferred<void>> held_;
};

struct AccountFixture {
  explicit AccountFixture(std::optional<std::string> token = "tok-1") : vault(std::move(token)) {}

  // The next api/me request gets this answer, or none.
  void meAnswers(int status, const nlohmann::json& body) {
    service.answer("GET", kMeUrl, status, body.is_null() ? "" : body.dump());
  }
  void meAnswers(const AccountUser& user) { meAnswers(200, userJson(user)); }
  void meGetsNoAnswer() { service.failWith("GET", kMeUrl, "Could not connect to server"); }

  template <typename T>
  T run(Task<T> task) {
    return runTask(loop, std::move(task));
  }

  // The failure of api/me with the answer scripted for it, as another part
  // that calls the service would hand it over.
  std::exception_ptr failureOfMe() {
    try {
      run(api.me());
    } catch (...) {
      return std::current_exception();
    }
    throw std::logic_error("api/me did not fail");
  }

  const AccountState& now() { return account.state().value(); }

  // Another account over the same collaborators, as at the next start.
  std::unique_ptr<Account> anotherAccount() {
    return std::make_unique<Account>(api, vault, opener, deviceName, sleeps.operation());
  }

  void deviceStartAnswers(int status, const nlohmann::json& answer) {
    service.answer("POST", kStartUrl, status, answer.dump());
  }
  void polled(int status, const nlohmann::json& body) {
    service.answer("POST", kPollUrl, status, body.dump());
  }

  int asked(const std::string& url) const {
    int count = 0;
    for (const auto& request : service.requests()) count += request.url == url ? 1 : 0;
    return count;
  }

  // Every connection of the device stream has been closed.
  bool deviceStreamClosed() const {
    for (const FetchRequest& request : deviceStream.requests()) {
      if (!request.abort.cancelled()) return false;
    }
    return true;
  }

  // Starts a sign-in that shows its code and sleeps before its first poll; its
  // device stream connects and gets no answer.
  Task<void> signingIn() {
    deviceStartAnswers(200, deviceStarted());
    deviceStream.hanging();
    Task<void> signIn = account.signInWithDevice();
    loop.runReady();
    if (now() != codeShown()) throw std::logic_error("the sign-in did not show its code");
    return signIn;
  }

  // Runs the sign-in to its end, each sleep ending as soon as it began.
  void finish(const Task<void>& signIn) {
    for (loop.runReady(); !signIn.done(); loop.runReady()) {
      if (!sleeps.end()) throw std::logic_error("the sign-in waits for something else");
    }
  }

  // How long until the next re-check asks api/me (answered with Nim), or none
  // when nothing is to ask. The account's re-check is the loop's only timer.
  std::optional<std::int64_t> nextCheckIn() {
    if (loop.pendingTimers() == 0) return std::nullopt;
    const std::int64_t from = loop.monotonicMs();
    const std::size_t asked = service.requests().size();
    meAnswers(kNim);
    if (!loop.runUntil([&] { return service.requests().size() > asked; })) {
      throw std::logic_error("a timer ran without checking the account");
    }
    return loop.monotonicMs() - from;
  }

  FakeTokenVault vault;
  ScriptedFetch service;
  FakeUrlOpener opener;
  VirtualLoop loop;
  ServiceApi api{kServiceRoot, service.fetch(), [this] { return vault.get(); },
                 [] { return ClientInfo{}; }};
  HeldSleeps sleeps;
  StreamScript deviceStream{service, loop, "POST", kDeviceEventsUrl};
  DeviceName deviceName = [] { return readyTask(std::string("Nim's desk")); };
  Account account{api, vault, opener, deviceName, sleeps.operation()};
};

}  // namespace testing
}  // namespace quillmark
