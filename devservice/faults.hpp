// Injected faults: answers the service gives instead of its own for the next
// requests that match. A fault matches a method (any when empty) and a path
// below the root ("api/uploads"; a trailing "*" matches every path that starts
// with the rest). It answers with a status and body, or drops the connection
// without any answer, at once or after holding the request a while (a service
// that is slow to answer). Thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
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
  std::chrono::milliseconds hold{0};  // how long it holds the request before it answers
};

// Reads a fault from its control form; throws std::invalid_argument with the reason.
Fault faultFromJson(const nlohmann::json& fields);
nlohmann::json faultJson(const Fault& fault);

class Faults {
 public:
  void add(Fault fault);
  // Also ends every hold at once, so a held request is answered.
  void clear();
  std::vector<Fault> list() const;

  // The first fault that matches, counting the request against it.
  std::optional<Fault> take(const std::string& method, const std::string& path);
  // Waits for the fault's hold to pass, or for the next clear().
  void hold(const Fault& fault);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cleared_;
  std::vector<Fault> faults_;
  unsigned clears_ = 0;
};

}  // namespace quillmark::devservice
