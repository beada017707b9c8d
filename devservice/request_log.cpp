/*
 * Records each request's method, path, query, listed headers and account as one JSON entry in a
 * deque capped at 500, dropping the oldest first. list returns the entries as a JSON array.
 */
#include "devservice/request_log.hpp"

namespace quillmark::devservice {
namespace {

constexpr std::size_t kKeptRequests = 500;
// Only these headers are recorded, so Authorization never enters the log.
constexpr const char* kShownHeaders[] = {
    "Accept", "Content-Type", "X-Client", "X-Quillmark-App", "X-Quillmark-Addon",
    "X-Quillmark-Platform", "Last-Event-ID"};

}  // namespace

void RequestLog::add(const httplib::Request& req, const std::string& at,
                     const std::string& account) {
  nlohmann::json headers = nlohmann::json::object();
  for (const char* name : kShownHeaders) {
    if (req.has_header(name)) headers[name] = req.get_header_value(name);
  }
  nlohmann::json query = nlohmann::json::object();
  for (const auto& [name, value] : req.params) query[name] = value;
  nlohmann::json entry = {{"at", at}, {"method", req.method}, {"path", req.path},
                          {"query", query}, {"headers", headers}};
  if (!account.empty()) entry["account"] = account;
  // The entry is built before the lock is taken, so the lock is held only for the push and the
  // trim.
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  if (entries_.size() > kKeptRequests) entries_.pop_front();
}

nlohmann::json RequestLog::list() const {
  std::lock_guard lock(mutex_);
  return nlohmann::json(entries_);
}

}  // namespace quillmark::devservice
