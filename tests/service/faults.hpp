// Injected faults: answers the service gives instead of its own for the next
// requests that match. A fault matches a method (any when empty) and a path
// below the root ("api/uploads"; a trailing "*" matches every path that starts
// with the rest). It answers with a status and body, or drops the connection
// without any answer. Thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::devservice {

struct Fault {
  std::string method;
  std::string path;
  int status = 503;
  nlohmann::json body;  // null: none; a text: sent as it is; else sent as JSON
  std::map<std::string, std::string> headers;
  bool drop = false;
  int count = 1;  // how many requests it answers; 0: every one until cleared
};

// Reads a fault from its control form; throws std::invalid_argument with the reason.
Fault faultFromJson(const nlohmann::json& fields);
nlohmann::json faultJson(const Fault& fault);

class Faults {
 public:
  void add(Fault fault);
  void clear();
  std::vector<Fault> list() const;

  // The first fault that matches, counting the request against it.
  std::optional<Fault> take(const std::string& method, const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace quillmark::devservice
