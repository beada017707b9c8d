// The account's tests share this: an Account over the fake vault and a scripted
// service on virtual time, the service's answers to api/me, and the texts the
// account shows.
#pragma once

#include "tests/support/fake_token_vault.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/service/account.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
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
}

namespace testing {

inline constexpr const char* kServiceRoot = "https://svc.example/";
inline constexpr const char* kMeUrl = "https://svc.example/api/me";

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
  VirtualLoop loop;
  ServiceApi api{kServiceRoot, service.fetch(), [this] { return vault.get(); },
                 [] { return ClientInfo{}; }};
  Account account{api, vault};
};

}  // namespace testing
}  // namespace quillmark
