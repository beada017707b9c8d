#include "ui/service/account.hpp"

#include "ui/async/error_text.hpp"
#include "ui/service/errors.hpp"
#include "ui/service/sign_in_errors.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {
constexpr const char* kRevokedMessage = "The sign-in was revoked. Sign in again.";
constexpr const char* kUnreachableMessage = "The recordings service cannot be reached right now.";

// The state a sign-in that was not cancelled ends in when it brought no token.
AccountState signInFailed(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiError& error) {
    if (error.status() == 403) {
      if (error.standing() == "blocked") return AccountState::blocked(std::nullopt, error.what());
      return AccountState::pending(std::nullopt, error.what());
    }
  } catch (...) {
  }
  return AccountState::signedOut(errorText(failure));
}

}  // namespace

// A sign-in in progress. It speaks for the account only while `current`: once
// it was replaced, or its account is gone, it may still finish, but touches
// nothing of the account.
struct Account::SignIn {
  CancelSource cancel;
  bool current = true;
};

Account::Account(const ServiceApi& api, TokenVault& tokens, UrlOpener& opener,
                 DeviceName deviceName, SignInSleep sleep, SignInClock clock)
    : api_(api),
      tokens_(tokens),
      opener_(opener),
      deviceName_(std::move(deviceName)),
      sleep_(std::move(sleep)),
      clock_(std::move(clock)),
      loop_(Loop::current()) {}

Account::~Account() {
  if (signIn_) signIn_->current = false;
  dispose();
}

bool Account::canUpload() const {
  if (disposed_) return false;
  AccountStatus status = state_.value().state;
  return status == AccountStatus::active || status == AccountStatus::unreachable;
}

Task<void> Account::start() {
  std::optional<std::string> token = co_await tokens_.get();
  if (!token) {
    state_.set(AccountState::signedOut());
    co_return;
  }
  co_await check();
}

Task<void> Account::check() {
  if (disposed_) co_return;
  cancelRecheck();
  std::optional<nlohmann::json> record;
  std::exception_ptr failure;
  try {
    record = co_await api_.me();
  } catch (const nlohmann::json::exception&) {
    // Not JSON: read below like any other answer that is no user record.
  } catch (...) {
    failure = std::current_exception();
  }
  // An answer that comes after the end arms no re-check: each would arm the next.
  if (disposed_) co_return;
  if (failure) {
    co_await handleError(failure);
    co_return;
  }
  std::optional<AccountUser> user;
  try {
    if (record) user = parseAccountUser(*record);
  } catch (const std::exception&) {
  }
  if (!user) {
    // A 200 that is no user record (a proxy's page, a broken service) says
    // nothing of the account: the service is out of reach for now, and asked
    // again on the unreachable cycle.
    unreachable();
    co_return;
  }
  user_ = user;
  state_.set(AccountState::active(*user));
}

Task<bool> Account::handleError(std::exception_ptr error) {
  if (!error) co_return false;
  std::optional<int> status;
  std::optional<std::string> standing;
  std::string message;
  bool noAnswer = false;
  try {
    std::rethrow_exception(error);
  } catch (const ApiError& e) {
    status = e.status();
    standing = e.standing();
    message = e.what();
  } catch (const NetworkError&) {
    noAnswer = true;
  } catch (...) {
  }
  if (disposed_) co_return status == 401 || status == 403;
  if (status == 401) {
    co_await revoked();
    co_return true;
  }
  if (status == 403) {
    refused(standing, message);
    co_return true;
  }
  if (noAnswer || (status && *status >= 500)) unreachable();
  co_return false;
}

Task<void> Account::signInWithDevice() {
  if (disposed_) return readyTask();
  if (signIn_) {
    signIn_->current = false;
    signIn_->cancel.cancel();
  }
  auto run = std::make_shared<SignIn>();
  signIn_ = run;
  state_.set(AccountState::signingIn());
  return runSignIn(std::move(run));
}

void Account::cancelSignIn() {
  if (signIn_) signIn_->cancel.cancel();
}

Task<void> Account::signOut() {
  cancelSignIn();
  cancelRecheck();
  co_await tokens_.set(std::nullopt);
  user_.reset();
  state_.set(AccountState::signedOut());
}

void Account::dispose() {
  disposed_ = true;
  cancelSignIn();
  cancelRecheck();
}

// After every wait, `run` is asked before anything of the account is touched.
Task<void> Account::runSignIn(std::shared_ptr<SignIn> run) {
  std::exception_ptr failure;
  try {
    Task<std::string> naming = deviceName_();
    const std::string name = co_await naming;
    if (!run->current) co_return;
    if (run->cancel.cancelled()) throw signInCancelled();

    DeviceSignInOptions options = signInOptions(run);
    Task<DeviceSignIn> flow =
        runDeviceSignIn(api_, opener_, name, std::move(options), sleep_, clock_);
    const DeviceSignIn signedIn = co_await flow;
    if (!run->current) co_return;
    // A poll in flight is not cancelled: its approval must not undo a sign-out.
    if (run->cancel.cancelled()) throw signInCancelled();
    if (signedIn.token.empty()) {
      throw std::runtime_error("The service approved the sign-in without a token.");
    }
    AccountUser user = parseAccountUser(signedIn.user);

    Task<void> storing = tokens_.set(signedIn.token);
    co_await storing;
    if (!run->current) co_return;
    if (run->cancel.cancelled()) {
      // Cancelled while the token was stored: it must not outlive the sign-in.
      Task<void> removing = tokens_.set(std::nullopt);
      co_await removing;
      if (!run->current) co_return;
      throw signInCancelled();
    }
    if (signIn_ == run) signIn_.reset();
    user_ = std::move(user);
    state_.set(AccountState::checking());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!run->current) co_return;
    if (signIn_ == run) signIn_.reset();
    // Cancelled, it ends plainly, also when a poll in flight failed meanwhile.
    AccountState ended = run->cancel.cancelled() ? AccountState::signedOut() : signInFailed(failure);
    if (ended.state == AccountStatus::blocked) cancelRecheck();  // blocked has no timer
    state_.set(std::move(ended));
    co_return;
  }
  Task<void> confirming = check();
  co_await confirming;
}

// The sign-in's reports touch the state only while this sign-in is the running
// one, which `run` tells without the account; those after the code merge into
// it only while it is `signing-in`.
DeviceSignInOptions Account::signInOptions(const std::shared_ptr<SignIn>& run) {
  auto merging = [this, run](auto change) {
    return [this, run, change](const auto&... report) {
      if (!run->current || state_.value().state != AccountStatus::signingIn) return;
      AccountState next = state_.value();
      change(next, report...);
      state_.set(std::move(next));
    };
  };
  DeviceSignInOptions options;
  options.signal = run->cancel.token();
  // The code sets the state whatever it turned meanwhile (a failure reported
  // elsewhere while the code was asked for): from here on the sign-in shows.
  options.onCode = [this, run](const DeviceCode& code) {
    if (run->current) state_.set(AccountState::signingIn(code.userCode, code.verifyUrl));
  };
  options.onWaitingForApproval = merging([](AccountState& state, const std::string& message) {
    state.waiting = message;
    state.letIn = false;
  });
  options.onLetIn = merging([](AccountState& state) {
    state.waiting.reset();
    state.letIn = true;
  });
  options.onLive = merging([](AccountState& state, bool live) { state.live = live; });
  return options;
}

Task<void> Account::revoked() {
  const bool hadToken = (co_await tokens_.get()).has_value();
  if (hadToken) co_await tokens_.set(std::nullopt);
  user_.reset();
  cancelRecheck();
  // A sign-in that runs goes on: the token it brings replaces the revoked one.
  if (state_.value().state == AccountStatus::signingIn) co_return;
  state_.set(hadToken ? AccountState::signedOut(kRevokedMessage) : AccountState::signedOut());
}

void Account::refused(const std::optional<std::string>& standing, const std::string& message) {
  AccountStatus now = state_.value().state;
  // Without a token of its own the account has no standing to lose.
  if (now == AccountStatus::signedOut || now == AccountStatus::signingIn) return;
  if (standing == "blocked") {
    cancelRecheck();
    state_.set(AccountState::blocked(user_, message));
    return;
  }
  state_.set(AccountState::pending(user_, message));
  scheduleRecheck(kPendingRecheckMs);
}

void Account::unreachable() {
  switch (state_.value().state) {
    case AccountStatus::pending:
      scheduleRecheck(kPendingRecheckMs);  // still waiting for approval, on its own cycle
      return;
    case AccountStatus::blocked:
      return;  // only "Check now", a sign-in or a sign-out changes that
    default:
      state_.set(AccountState::unreachable(user_, kUnreachableMessage));
      scheduleRecheck(kUnreachableRecheckMs);
  }
}

void Account::scheduleRecheck(std::int64_t delayMs) {
  cancelRecheck();
  recheck_ = loop_.startTimer(delayMs, [this] {
    recheck_.reset();
    check().detach();
  });
}

void Account::cancelRecheck() {
  if (!recheck_) return;
  loop_.cancelTimer(*recheck_);
  recheck_.reset();
}

}  // namespace quillmark
