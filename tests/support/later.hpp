// Completing a fake port's operation the way the host completes a real one:
// not within the call, but on a later turn of the current loop. The work runs
// then, and its result or failure finishes the task.
#pragma once

#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"

#include <exception>
#include <type_traits>

namespace quillmark::testing {

template <typename Work>
Task<std::invoke_result_t<Work&>> later(Work work) {
  using T = std::invoke_result_t<Work&>;
  Deferred<T> deferred;
  Task<T> task = deferred.task();
  Loop::current().post([deferred, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        deferred.resolve();
      } else {
        deferred.resolve(work());
      }
    } catch (...) {
      deferred.reject(std::current_exception());
    }
  });
  return task;
}

}  // namespace quillmark::testing
