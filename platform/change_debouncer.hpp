// ChangeDebouncer: gathers changed paths and lets each go once it has been
// quiet (no further change) for the quiet time. Paths that fall due together
// leave in one batch, in the order they first changed. Times are passed in, so
// the rules run the same on a real clock and in tests. Not thread-safe: the
// watch's own thread owns it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillmark {

class ChangeDebouncer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ChangeDebouncer(Clock::duration quiet) : quiet_(quiet) {}

  // A change of `path` at `now`; a path already waiting starts its quiet time anew.
  void note(const std::string& path, Clock::time_point now);

  // When the next path falls due, or none while nothing waits.
  std::optional<Clock::time_point> nextDue() const;

  // Takes every path that has been quiet for the quiet time at `now`.
  std::vector<std::string> takeDue(Clock::time_point now);

 private:
  Clock::duration quiet_;
  std::vector<std::string> order_;  // first-change order of the waiting paths
  std::unordered_map<std::string, Clock::time_point> lastChange_;
};

}  // namespace quillmark
