#include "tests/support/virtual_loop.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillmark::testing {

VirtualLoop::VirtualLoop() { makeCurrent(); }

VirtualLoop::~VirtualLoop() {
  // While still current: what a dropped callback destroys may reach the loop.
  while (dropPending()) {
  }
  releaseCurrent();
}

bool VirtualLoop::dropPending() {
  std::deque<Callback> posted;
  {
    std::lock_guard lock(postedMutex_);
    posted.swap(posted_);
  }
  std::map<Slot, Timer> schedule;
  schedule.swap(schedule_);
  slots_.clear();
  return !posted.empty() || !schedule.empty();
}

void VirtualLoop::post(Callback callback) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(callback));
}

Loop::TimerId VirtualLoop::startTimer(std::int64_t delayMs, Callback callback, bool repeat) {
  delayMs = std::max<std::int64_t>(delayMs, 0);
  if (repeat && delayMs == 0) throw std::invalid_argument("a repeating timer needs a positive delay");
  TimerId id = nextId_++;
  Slot slot{monotonicMs_ + delayMs, nextOrder_++};
  schedule_.emplace(slot, Timer{id, delayMs, repeat, std::move(callback)});
  slots_.emplace(id, slot);
  return id;
}

void VirtualLoop::cancelTimer(TimerId id) {
  auto found = slots_.find(id);
  if (found == slots_.end()) return;
  // Taken out first: destroying the callback may reach the loop.
  auto node = schedule_.extract(found->second);
  slots_.erase(found);
}

void VirtualLoop::runReady() {
  while (runOnePosted() || fireOneDueTimer()) {
  }
}

void VirtualLoop::advance(std::int64_t ms) {
  const std::int64_t target = monotonicMs_ + std::max<std::int64_t>(ms, 0);
  runReady();
  while (!schedule_.empty() && schedule_.begin()->first.first <= target) {
    moveTo(schedule_.begin()->first.first);
    runReady();
  }
  moveTo(target);
  runReady();
}

bool VirtualLoop::runOnePosted() {
  Callback callback;
  {
    std::lock_guard lock(postedMutex_);
    if (posted_.empty()) return false;
    callback = std::move(posted_.front());
    posted_.pop_front();
  }
  callback();
  return true;
}

bool VirtualLoop::fireOneDueTimer() {
  if (schedule_.empty() || schedule_.begin()->first.first > monotonicMs_) return false;
  auto node = schedule_.extract(schedule_.begin());
  Timer& timer = node.mapped();
  // Rescheduled, or forgotten, before it runs, so that it may cancel itself.
  Callback callback;
  if (timer.repeat) {
    callback = timer.callback;
    Slot next{node.key().first + timer.intervalMs, nextOrder_++};
    slots_[timer.id] = next;
    node.key() = next;
    schedule_.insert(std::move(node));
  } else {
    callback = std::move(timer.callback);
    slots_.erase(timer.id);
  }
  callback();
  return true;
}

void VirtualLoop::moveTo(std::int64_t monotonicMs) {
  if (monotonicMs <= monotonicMs_) return;
  wallClockMs_ += monotonicMs - monotonicMs_;
  monotonicMs_ = monotonicMs;
}

}  // namespace quillmark::testing
