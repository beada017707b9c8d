// The last requests the service received, for tests that check what the
// program sends: method, path, query, the program's own headers, and which
// account the bearer token stood for (never the token itself). Thread-safe.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <string>

namespace quillmark::devservice {

class RequestLog {
 public:
  // `account` is the id the token belongs to, "unknown" for a token the
  // service does not know, or empty when none was sent.
  void add(const httplib::Request& req, const std::string& at, const std::string& account);
  nlohmann::json list() const;

 private:
  mutable std::mutex mutex_;
  std::deque<nlohmann::json> entries_;
};

}  // namespace quillmark::devservice
