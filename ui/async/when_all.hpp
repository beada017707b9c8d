// whenAll: a task that finishes when every task of the list has finished. It
// gives their results in list order or, when any failed, rethrows the first
// failure in list order, still only after all have finished. Loop thread only.
#pragma once

#include "ui/async/task.hpp"

#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillmark {

template <typename T>
  requires(!std::is_void_v<T>)
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
  std::vector<T> results;
  results.reserve(tasks.size());
  std::exception_ptr firstFailure;
  for (const Task<T>& task : tasks) {
    try {
      T result = co_await task;
      results.push_back(std::move(result));
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
  co_return results;
}

Task<void> whenAll(std::vector<Task<void>> tasks);

}  // namespace quillmark
