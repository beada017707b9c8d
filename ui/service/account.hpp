// Account: whether this computer may talk to the recordings service on the
// user's behalf, as one observable state (account_state.hpp). It verifies the
// stored token at start, runs the device sign-in and keeps the token it gives,
// signs out, and decides for every part that calls the service with the token
// what a failure means for the account (handleError).
// While the account waits for approval, or the service cannot be reached, one
// re-check timer runs check() again: every 180 s while `pending`, every 60 s
// while `unreachable`, until an answer changes the state. There is never more
// than one such timer.
//
// The account fails on its own only when the token vault does: start() and
// signOut() fail with the vault's failure, and so does a 401 whose token cannot
// be removed. Every failure of the service, and of the sign-in, becomes a state
// with a message.
//
// At most one sign-in runs. Starting another cancels the first, which then ends
// without touching the state; so does a sign-in whose account is gone.
//
// Checks and error reports may overlap; each sets the state when its own answer
// arrives, so the last one wins. Listeners of state() hear every set, also of an
// equal value. Loop thread only, on the loop current at construction; the
// service client, the vault, the opener and the account must outlive the
// operations started on it, but for a sign-in that the account's end cancelled.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"
#include "ui/async/value_cell.hpp"
#include "ui/ports/host_facts.hpp"
#include "ui/ports/url_opener.hpp"
#include "ui/service/account_state.hpp"
#include "ui/service/device_sign_in.hpp"
#include "ui/service/service_api.hpp"
#include "ui/service/token_vault.hpp"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace quillmark {

class Account {
 public:
  static constexpr std::int64_t kPendingRecheckMs = 180'000;
  static constexpr std::int64_t kUnreachableRecheckMs = 60'000;

  // `opener` shows the sign-in page, `deviceName` names this computer to the
  // service; `sleep` and `clock` pace the sign-in's polls.
  Account(const ServiceApi& api, TokenVault& tokens, UrlOpener& opener, DeviceName deviceName,
          SignInSleep sleep = signInTimerSleep, SignInClock clock = signInWallClock);
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;
  // Disposes: no timer outlives the account, and a running sign-in ends
  // without it.
  ~Account();

  // Starts as `checking`.
  ValueCell<AccountState>& state() { return state_; }
  // True while `active` or `unreachable`, until dispose(): the upload queue's
  // gate.
  bool canUpload() const;

  // Reads the stored token: without one the account is `signed-out` (no
  // request is sent), else check(). When the vault cannot be opened it fails
  // with the vault's failure and the state stays `checking`.
  Task<void> start();

  // Cancels a pending re-check and asks the service for the user: `active`
  // with it on success, else the failure goes to handleError. The state does
  // not change while the request runs.
  Task<void> check();

  // Completes with true when `error` was an account matter (an ApiError 401 or
  // 403), after changing the state; with false otherwise, after marking the
  // account unreachable when no answer came or the status was 500 or above.
  // Callers stop their own work on true.
  Task<bool> handleError(std::exception_ptr error);

  // Cancels a running sign-in and starts a device sign-in: `signing-in`, with
  // the code once the service gave it and what the sign-in reports meanwhile
  // (`waiting`, `letIn`, `live`). Approved, the token is stored and the state
  // is `checking` until check() has confirmed it; the poll's user is the one
  // that `pending` or `blocked` show when that check is answered 403. A 403
  // ends it as `blocked` or `pending` (without a re-check), a cancellation as
  // `signed-out`, any other failure (a token that cannot be stored included)
  // as `signed-out` with the failure's message. Completes once the sign-in,
  // and the check it started, have ended; it never fails.
  Task<void> signInWithDevice();

  // Cancels the running sign-in, if any: it ends as `signed-out`.
  void cancelSignIn();

  // Cancels a running sign-in and a pending re-check, removes the token from
  // the vault (the service is not told), forgets the user and sets
  // `signed-out`. When the vault fails, it fails with that failure and does not
  // set `signed-out` itself.
  Task<void> signOut();

  // Cancels a running sign-in and a pending re-check (the core's stop), for
  // good: from then on nothing may upload, check() asks nothing, no sign-in
  // starts, and an answer still on its way changes nothing and arms no
  // re-check (handleError only tells whether it was an account matter).
  void dispose();

 private:
  struct SignIn;

  Task<void> runSignIn(std::shared_ptr<SignIn> run);
  DeviceSignInOptions signInOptions(const std::shared_ptr<SignIn>& run);
  Task<void> revoked();
  void refused(const std::optional<std::string>& standing, const std::string& message);
  void unreachable();
  void scheduleRecheck(std::int64_t delayMs);
  void cancelRecheck();

  const ServiceApi& api_;
  TokenVault& tokens_;
  UrlOpener& opener_;
  DeviceName deviceName_;
  SignInSleep sleep_;
  SignInClock clock_;
  Loop& loop_;
  ValueCell<AccountState> state_;
  // The last user the service named: kept across states until a 401 or sign-out.
  std::optional<AccountUser> user_;
  std::optional<Loop::TimerId> recheck_;
  std::shared_ptr<SignIn> signIn_;  // the running sign-in
  bool disposed_ = false;
};

}  // namespace quillmark
