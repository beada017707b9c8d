// Shared<T>: one coalesced operation. While a run is in progress, run() gives
// every caller the running task and does no work of its own; otherwise it calls
// `start` and keeps the task it returns as the run. The run clears as it ends,
// whether it succeeds or fails, before any of its awaiters resume, so an awaiter
// may start the next run at once.
//
// The Shared may be destroyed while a run is in progress; the run goes on. What
// `start` uses must outlive its run. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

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

  // Awaits the work and clears the slot as it ends. The slot is shared so that
  // the run may outlive this object.
  static Task<T> watch(std::shared_ptr<Slot> slot, Task<T> work) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await work;
        slot->reset();
      } else {
        T result = co_await work;
        slot->reset();
        co_return result;
      }
    } catch (...) {
      slot->reset();
      throw;
    }
  }

  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace quillmark
