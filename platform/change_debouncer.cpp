/*
 * Keeps each waiting path's last change time in a map and the order of first changes in a vector.
 * Both hold the same paths: note adds them and takeDue removes them from both.
 */
#include "platform/change_debouncer.hpp"

#include <algorithm>

namespace quillmark {

void ChangeDebouncer::note(const std::string& path, Clock::time_point now) {
  auto [it, added] = lastChange_.try_emplace(path, now);
  if (added) {
    order_.push_back(path);
  } else {
    it->second = now;
  }
}

std::optional<ChangeDebouncer::Clock::time_point> ChangeDebouncer::nextDue() const {
  std::optional<Clock::time_point> earliest;
  for (const auto& [path, last] : lastChange_) {
    if (!earliest || last < *earliest) earliest = last;
  }
  // Example: changes at 0 s and 3 s with a quiet time of 2 s give 2 s as the next due time.
  if (earliest) *earliest += quiet_;
  return earliest;
}

std::vector<std::string> ChangeDebouncer::takeDue(Clock::time_point now) {
  std::vector<std::string> due;
  // A path is due when its last change plus the quiet time is at or before now, so it leaves
  // exactly at its nextDue time.
  auto quiet = [&](const std::string& path) { return lastChange_.at(path) + quiet_ <= now; };
  for (const auto& path : order_) {
    if (quiet(path)) due.push_back(path);
  }
  if (due.empty()) return due;
  // The predicate reads lastChange_, so order_ is pruned before the map entries are erased.
  std::erase_if(order_, quiet);
  for (const auto& path : due) lastChange_.erase(path);
  return due;
}

}  // namespace quillmark
