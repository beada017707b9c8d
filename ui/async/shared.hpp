// Shared<T>: one coalesced operation. While a run is in progress, run() gives
// every caller the running task and does no work of its own; otherwise it calls
// `start` and keeps the task it returns as the run. The run clears as it ends,
// whether it succeeds, fails or is dropped because its work can never finish,
// before any of its awaiters resume, so an awaiter may start the next run at once.
//
// The Shared may be destroyed while a run is in progress; the run goes on. What
// `start` uses must outlive its run. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillmark {

template <typename T>
class Shared {
 public:
  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  Task<T> run(const std::function<Task<T>()>& start) {
    if (slot_->has_value()) return **slot_;
    Task<T> task = watch(slot_, start());
    // A run that ended within start() has cleared already and is not kept.
    if (!task.done()) *slot_ = task;
    return task;
  }

  bool running() const { return slot_->has_value(); }

 private:
  using Slot = std::optional<Task<T>>;

  // Empties the slot when the run's frame ends: finished, failed, or destroyed
  // because its work can never finish.
  struct ClearOnEnd {
    std::shared_ptr<Slot> slot;
    ~ClearOnEnd() { slot->reset(); }
  };

  // Awaits the work and clears the slot as it ends. The slot is shared so that
  // the run may outlive this object.
  static Task<T> watch(std::shared_ptr<Slot> slot, Task<T> work) {
    ClearOnEnd clear{std::move(slot)};
    co_return co_await std::move(work);
  }

  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace quillmark
