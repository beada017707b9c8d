/*
 * Reads and checks faults from JSON, keeps them in insertion order under a mutex, and hands them
 * out to matching requests. take returns a copy of the first match and counts it down, removing it
 * when the count reaches zero; a count of 0 stays until clear. hold waits out a fault's delay, and
 * any clear() ends that wait by bumping a counter and notifying.
 */
#include "devservice/faults.hpp"

#include <stdexcept>

namespace quillmark::devservice {
namespace {

// An empty method matches any method. A trailing "*" compares only the prefix, so "api/uploads*"
// matches "api/uploads/7" and also "api/uploadsX", and a lone "*" matches every path.
bool matches(const Fault& fault, const std::string& method, const std::string& path) {
  if (!fault.method.empty() && fault.method != method) return false;
  if (!fault.path.empty() && fault.path.back() == '*') {
    return path.compare(0, fault.path.size() - 1, fault.path, 0, fault.path.size() - 1) == 0;
  }
  return fault.path == path;
}

}  // namespace

Fault faultFromJson(const nlohmann::json& fields) {
  Fault fault;
  // value() throws when a field is present with the wrong type; that error is turned into
  // invalid_argument, which carries the reason.
  try {
    fault.method = fields.value("method", "");
    fault.path = fields.value("path", "");
    fault.status = fields.value("status", 503);
    fault.body = fields.value("body", nlohmann::json());
    fault.headers = fields.value("headers", std::map<std::string, std::string>{});
    fault.drop = fields.value("drop", false);
    fault.count = fields.value("count", 1);
    fault.hold = std::chrono::milliseconds(fields.value("holdMs", 0));
  } catch (const nlohmann::json::exception& error) {
    throw std::invalid_argument(std::string("A fault field has the wrong type: ") + error.what());
  }
  // One leading slash is dropped, so "/api/uploads" and "api/uploads" are stored alike; a path of
  // just "/" becomes empty and is refused.
  if (!fault.path.empty() && fault.path.front() == '/') fault.path.erase(0, 1);
  if (fault.path.empty()) throw std::invalid_argument("A fault needs a path.");
  if (fault.status < 100 || fault.status > 599) {
    throw std::invalid_argument("A fault's status must lie from 100 to 599.");
  }
  if (fault.count < 0) throw std::invalid_argument("A fault's count must be 0 or more.");
  if (fault.hold.count() < 0) throw std::invalid_argument("A fault's holdMs must be 0 or more.");
  return fault;
}

nlohmann::json faultJson(const Fault& fault) {
  return {{"method", fault.method}, {"path", fault.path}, {"status", fault.status},
          {"body", fault.body}, {"headers", fault.headers}, {"drop", fault.drop},
          {"count", fault.count}, {"holdMs", fault.hold.count()}};
}

void Faults::add(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void Faults::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  ++clears_;
  cleared_.notify_all();
}

std::vector<Fault> Faults::list() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

std::optional<Fault> Faults::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!matches(*it, method, path)) continue;
    Fault fault = *it;
    // A count of 0 is never decremented, so that fault stays. With count 2, the first take leaves
    // 1 and the second erases the fault. The returned copy carries the count from before the
    // decrement.
    if (it->count > 0 && --it->count == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

void Faults::hold(const Fault& fault) {
  std::unique_lock lock(mutex_);
  // Comparing against a clear counter, not a flag, lets a clear during the wait end it even if new
  // faults were added since; the predicate also absorbs spurious wakeups.
  const unsigned clears = clears_;
  cleared_.wait_for(lock, fault.hold, [&] { return clears_ != clears; });
}

}  // namespace quillmark::devservice
