#include "ui/service/account.hpp"

#include "ui/core/errors.hpp"

#include <nlohmann/json.hpp>

namespace quillmark {

namespace {
constexpr const char* kRevokedMessage = "The sign-in was revoked. Sign in again.";
constexpr const char* kUnreachableMessage = "The recordings service cannot be reached right now.";
}  // namespace

Account::Account(const ServiceApi& api, TokenVault& tokens)
    : api_(api), tokens_(tokens), loop_(Loop::current()) {}

Account::~Account() { dispose(); }

bool Account::canUpload() const {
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
  cancelRecheck();
  std::optional<AccountUser> user;
  std::exception_ptr failure;
  try {
    nlohmann::json record = co_await api_.me();
    user = parseAccountUser(record);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    co_await handleError(failure);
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

Task<void> Account::signOut() {
  cancelRecheck();
  co_await tokens_.set(std::nullopt);
  user_.reset();
  state_.set(AccountState::signedOut());
}

void Account::dispose() { cancelRecheck(); }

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
