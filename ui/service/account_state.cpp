/*
 * Builds AccountState values and reads the service's user record. Every factory here goes through
 * withStatus, which sets the status, user and message and leaves userCode, verifyUrl, waiting,
 * letIn and live empty. The two-argument signingIn starts from the plain one and only adds the
 * code and link. parseAccountUser requires an object with three text fields and takes an optional
 * tester.
 */
#include "ui/service/account_state.hpp"

#include <stdexcept>

namespace quillmark {

namespace {

// A missing key and a value that is not a string fail alike, and the thrown message names the
// field, for example "...without a text id.".
std::string textField(const nlohmann::json& record, const char* name) {
  auto found = record.find(name);
  if (found == record.end() || !found->is_string()) {
    throw std::runtime_error(std::string("The service sent a user record without a text ") + name +
                             ".");
  }
  return found->get<std::string>();
}

AccountState withStatus(AccountStatus status, std::optional<AccountUser> user,
                        std::optional<std::string> message) {
  AccountState state;
  state.state = status;
  state.user = std::move(user);
  state.message = std::move(message);
  return state;
}

}  // namespace

AccountUser parseAccountUser(const nlohmann::json& record) {
  if (!record.is_object()) {
    throw std::runtime_error("The service sent a user record that is not an object.");
  }
  // Braced initialisation runs left to right, so id is checked first, then name, then provider,
  // and the error names the first one that fails.
  AccountUser user{textField(record, "id"), textField(record, "name"),
                   textField(record, "provider"), std::nullopt};
  auto tester = record.find("tester");
  // A missing or null tester leaves the optional empty; only a real boolean is kept, so the string
  // "true" throws.
  if (tester != record.end() && !tester->is_null()) {
    if (!tester->is_boolean()) {
      throw std::runtime_error("The service sent a user record whose tester is not true or false.");
    }
    user.tester = tester->get<bool>();
  }
  return user;
}

AccountState AccountState::signedOut(std::optional<std::string> message) {
  return withStatus(AccountStatus::signedOut, std::nullopt, std::move(message));
}

AccountState AccountState::signingIn() {
  return withStatus(AccountStatus::signingIn, std::nullopt, std::nullopt);
}

AccountState AccountState::signingIn(std::string userCode, std::string verifyUrl) {
  // Starting from the plain signingIn keeps every other field as that state sets it, so the two
  // overloads differ only in the code and link.
  AccountState state = signingIn();
  state.userCode = std::move(userCode);
  state.verifyUrl = std::move(verifyUrl);
  return state;
}

AccountState AccountState::active(AccountUser user) {
  return withStatus(AccountStatus::active, std::move(user), std::nullopt);
}

AccountState AccountState::pending(std::optional<AccountUser> user, std::string message) {
  return withStatus(AccountStatus::pending, std::move(user), std::move(message));
}

AccountState AccountState::blocked(std::optional<AccountUser> user, std::string message) {
  return withStatus(AccountStatus::blocked, std::move(user), std::move(message));
}

AccountState AccountState::unreachable(std::optional<AccountUser> user, std::string message) {
  return withStatus(AccountStatus::unreachable, std::move(user), std::move(message));
}

}  // namespace quillmark
