/*
 * Keeps accounts keyed by an id string and maps hashed bearer tokens to those ids. toJson and
 * loadJson carry both maps and the id counter through the state file. A presented token is found
 * by hashing it, and revoking gives back the hashes removed so callers can match them to open
 * streams.
 */
#include "devservice/accounts.hpp"

#include "ui/text/coding.hpp"

namespace quillmark::devservice {

bool isStanding(const std::string& text) {
  return text == "approved" || text == "pending" || text == "blocked";
}

nlohmann::json userJson(const Account& account) {
  return {{"id", account.id}, {"name", account.name}, {"provider", "discord"},
          {"tester", account.tester}};
}

Account& Accounts::create(const std::string& name, const std::string& standing) {
  // Pre-increments, so with the default counter the first id is "1001". The counter is saved, so
  // ids are not handed out twice after a reload.
  std::string id = std::to_string(++lastId_);
  Account& account = accounts_[id];
  // New accounts always start with the Tester switch on.
  account = Account{id, name, standing, true};
  return account;
}

Account* Accounts::find(const std::string& id) {
  auto it = accounts_.find(id);
  return it == accounts_.end() ? nullptr : &it->second;
}

Account* Accounts::findByName(const std::string& name) {
  // Linear scan. With duplicate names, the account first in the map's string order of ids is
  // returned.
  for (auto& [id, account] : accounts_) {
    if (account.name == name) return &account;
  }
  return nullptr;
}

std::string Accounts::issueToken(const std::string& accountId) {
  // The caller receives the only copy of the plain token; the map keeps just its SHA-256.
  std::string token = base64UrlEncode(randomBytes(32));
  tokens_[sha256Hex(token)] = accountId;
  return token;
}

Account* Accounts::byToken(const std::string& token) {
  auto it = tokens_.find(sha256Hex(token));
  // A token whose account is no longer present also gives nullptr, through find.
  return it == tokens_.end() ? nullptr : find(it->second);
}

std::vector<std::string> Accounts::revokeToken(const std::string& token) {
  std::string hash = sha256Hex(token);
  // An unknown token gives an empty list, so there is nothing for the caller to close.
  if (tokens_.erase(hash) == 0) return {};
  return {hash};
}

std::vector<std::string> Accounts::revokeAccount(const std::string& accountId) {
  std::vector<std::string> gone;
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    if (it->second == accountId) {
      gone.push_back(it->first);
      // erase returns the next iterator, which keeps the loop valid while entries are removed.
      it = tokens_.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

nlohmann::json Accounts::toJson() const {
  nlohmann::json accounts = nlohmann::json::array();
  for (const auto& [id, account] : accounts_) {
    accounts.push_back({{"id", id}, {"name", account.name}, {"standing", account.standing},
                        {"tester", account.tester}});
  }
  return {{"lastId", lastId_}, {"accounts", accounts}, {"tokens", tokens_}};
}

void Accounts::loadJson(const nlohmann::json& saved) {
  // Missing keys fall back to counter 1000, no accounts and no tokens, and a saved account without
  // "tester" gets true. Loaded accounts are added over any already held; tokens are replaced as a
  // whole.
  lastId_ = saved.value("lastId", 1000);
  for (const auto& item : saved.value("accounts", nlohmann::json::array())) {
    Account account{item.at("id").get<std::string>(), item.at("name").get<std::string>(),
                    item.at("standing").get<std::string>(), item.value("tester", true)};
    accounts_[account.id] = account;
  }
  tokens_ = saved.value("tokens", std::map<std::string, std::string>{});
}

}  // namespace quillmark::devservice
