/*
 * Keeps a Loop's timers in a map ordered by due time and then scheduling order, with a second map
 * from id to slot so cancel and rescheduling find an entry without a scan. The owner asks nextDue
 * when to wake, then calls takeDue once per callback until it gets an empty one. Both maps change
 * together, one slot per live id.
 */
#include "ui/async/timer_queue.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quillmark {

namespace {

// A timer far enough away waits forever rather than wrapping round.
std::int64_t later(std::int64_t time, std::int64_t delay) {
  constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  // Saturates instead of overflowing, so a huge delay gives the largest time.
  return delay > kNever - time ? kNever : time + delay;
}

}  // namespace

Loop::TimerId TimerQueue::start(std::int64_t now, std::int64_t delay, Loop::Callback callback,
                                bool repeat) {
  delay = std::max<std::int64_t>(delay, 0);
  if (repeat && delay == 0) throw std::invalid_argument("a repeating timer needs a positive delay");
  Loop::TimerId id = nextId_++;
  Slot slot = nextSlot(later(now, delay));
  schedule_.emplace(slot, Timer{id, delay, repeat, std::move(callback)});
  slots_.emplace(id, slot);
  return id;
}

void TimerQueue::cancel(Loop::TimerId id) {
  auto found = slots_.find(id);
  if (found == slots_.end()) return;
  // Taken out before it is destroyed: destroying the callback may reach the loop.
  auto node = schedule_.extract(found->second);
  slots_.erase(found);
}

std::optional<std::int64_t> TimerQueue::nextDue() const {
  if (schedule_.empty()) return std::nullopt;
  return schedule_.begin()->first.first;
}

Loop::Callback TimerQueue::takeDue(std::int64_t now) {
  if (schedule_.empty() || schedule_.begin()->first.first > now) return {};
  auto node = schedule_.extract(schedule_.begin());
  Timer& timer = node.mapped();
  if (!timer.repeat) {
    slots_.erase(timer.id);
    return std::move(timer.callback);
  }
  // Copied, not moved, because the node keeps the callback for later runs.
  Loop::Callback callback = timer.callback;
  std::int64_t next = later(node.key().first, timer.interval);
  // For due 100, interval 10 and now 135, next is 110, which is already past, so the timer moves
  // to 145 and runs once.
  node.key() = nextSlot(next > now ? next : later(now, timer.interval));
  slots_[timer.id] = node.key();
  schedule_.insert(std::move(node));
  return callback;
}

bool TimerQueue::clear() {
  std::map<Slot, Timer> schedule;
  schedule.swap(schedule_);
  slots_.clear();
  return !schedule.empty();
}

}  // namespace quillmark
