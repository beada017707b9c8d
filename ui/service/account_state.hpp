// The account's state record: one of seven states, with only the fields that
// state carries (the factories below make each). A plain value: the account
// publishes a new one on every change.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quillmark {

enum class AccountStatus {
  checking,    // until start has decided, and after a sign-in until the service confirms
  signedOut,   // "signed-out": no token, a revoked one, or a sign-in without success
  signingIn,   // "signing-in": a device sign-in runs
  active,      // the service accepted the token
  pending,     // the account waits for the administrator's approval
  blocked,     // the administrator has blocked the account
  unreachable  // no answer, or a 5xx one
};

// The user record of api/me.
struct AccountUser {
  std::string id;
  std::string name;
  std::string provider;
  std::optional<bool> tester;

  bool operator==(const AccountUser&) const = default;
};

// Reads a user record from the service. Throws std::runtime_error when `id`,
// `name` or `provider` is not a text, or `tester` is there and not a boolean.
AccountUser parseAccountUser(const nlohmann::json& record);

struct AccountState {
  AccountStatus state = AccountStatus::checking;
  std::optional<AccountUser> user;     // active; pending, blocked, unreachable when known
  std::optional<std::string> message;  // signed-out (optional); pending, blocked, unreachable
  // Signing in: the code once it is known, then what the sign-in reports.
  std::optional<std::string> userCode;
  std::optional<std::string> verifyUrl;
  std::optional<std::string> waiting;  // the message of the last "pending" poll answer
  std::optional<bool> letIn;
  std::optional<bool> live;  // whether the device event stream is live

  static AccountState checking() { return {}; }
  static AccountState signedOut(std::optional<std::string> message = std::nullopt);
  // A sign-in that runs, before its code is known, and once it is.
  static AccountState signingIn();
  static AccountState signingIn(std::string userCode, std::string verifyUrl);
  static AccountState active(AccountUser user);
  static AccountState pending(std::optional<AccountUser> user, std::string message);
  static AccountState blocked(std::optional<AccountUser> user, std::string message);
  static AccountState unreachable(std::optional<AccountUser> user, std::string message);

  bool operator==(const AccountState&) const = default;
};

}  // namespace quillmark
