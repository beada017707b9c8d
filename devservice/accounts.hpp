// The service's accounts and the bearer tokens that computers hold for them.
// An account has a standing ("approved", "pending" for the administrator's
// approval, "blocked") and the user's Tester switch. Tokens are kept only as
// their SHA-256, so neither memory nor the state file holds a usable token.
// Not thread-safe: the service state's lock guards it.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace quillmark::devservice {

struct Account {
  std::string id;
  std::string name;
  std::string standing;  // "approved", "pending" or "blocked"
  bool tester = true;
};

bool isStanding(const std::string& text);

// The user record of `api/me` and of an approved sign-in.
nlohmann::json userJson(const Account& account);

class Accounts {
 public:
  Account& create(const std::string& name, const std::string& standing);
  Account* find(const std::string& id);
  Account* findByName(const std::string& name);
  const std::map<std::string, Account>& all() const { return accounts_; }

  // A new random token for the account; only its hash is kept.
  std::string issueToken(const std::string& accountId);
  // The account a token belongs to, or nullptr when it is unknown or revoked.
  Account* byToken(const std::string& token);

  // Forget one token, or every token of an account. Give the hashes of the
  // tokens that went, so their open streams can be closed.
  std::vector<std::string> revokeToken(const std::string& token);
  std::vector<std::string> revokeAccount(const std::string& accountId);

  nlohmann::json toJson() const;
  void loadJson(const nlohmann::json& saved);

 private:
  std::map<std::string, Account> accounts_;
  std::map<std::string, std::string> tokens_;  // token hash -> account id
  int lastId_ = 1000;
};

}  // namespace quillmark::devservice
