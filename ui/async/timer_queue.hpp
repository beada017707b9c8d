// TimerQueue: the timers of a Loop implementation, in firing order: by due
// time, ties in the order they were scheduled. Times are on the owner's
// monotonic clock, in the owner's unit; the owner decides what time it is and
// runs the callbacks it takes. Loop thread only, like the timers themselves.
#pragma once

#include "ui/async/loop.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quillmark {

class TimerQueue {
 public:
  // Schedules `callback` `delay` after `now` (a negative delay counts as 0).
  // Throws std::invalid_argument for a repeating timer without a positive
  // delay, which would never let the loop rest.
  Loop::TimerId start(std::int64_t now, std::int64_t delay, Loop::Callback callback, bool repeat);

  // Unknown or finished ids are ignored.
  void cancel(Loop::TimerId id);

  // When the earliest timer falls due; nothing without timers.
  std::optional<std::int64_t> nextDue() const;
  std::size_t size() const { return schedule_.size(); }

  // The callback of the earliest timer due by `now`, or an empty callback.
  // A repeating timer is scheduled again first, so that its callback may
  // cancel it; one that fell behind keeps its rhythm from `now` instead of
  // running a burst of catch-up calls.
  Loop::Callback takeDue(std::int64_t now);

  // Forgets every timer. Gives whether there were any, so that an owner can
  // repeat until what the dropped callbacks started is gone too.
  bool clear();

 private:
  using Slot = std::pair<std::int64_t, std::uint64_t>;  // due time, scheduling order
  struct Timer {
    Loop::TimerId id;
    std::int64_t interval;
    bool repeat;
    Loop::Callback callback;
  };

  Slot nextSlot(std::int64_t due) { return {due, nextOrder_++}; }

  std::map<Slot, Timer> schedule_;
  std::unordered_map<Loop::TimerId, Slot> slots_;
  Loop::TimerId nextId_ = 1;
  std::uint64_t nextOrder_ = 1;
};

}  // namespace quillmark
