// runTask: drives a VirtualLoop, timer by timer, until `task` has finished, and
// gives its result or rethrows its failure. Throws std::runtime_error when the
// task has not finished within `maxMs` of virtual time.
#pragma once

#include "tests/support/virtual_loop.hpp"
#include "ui/async/task.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace quillmark::testing {

namespace detail {

// Runs to its end at once, since `task` has finished.
template <typename T>
Task<void> settle(Task<T> task, std::optional<T>& result, std::exception_ptr& failure) {
  try {
    result.emplace(co_await task);
  } catch (...) {
    failure = std::current_exception();
  }
}

inline Task<void> settle(Task<void> task, std::exception_ptr& failure) {
  try {
    co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
}

// The result of a finished task, or its failure rethrown.
template <typename T>
T resultOf(Task<T> task) {
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    settle(std::move(task), failure).detach();
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<T> result;
    settle(std::move(task), result, failure).detach();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}

}  // namespace detail

template <typename T>
T runTask(VirtualLoop& loop, Task<T> task, std::int64_t maxMs = VirtualLoop::kDayMs) {
  if (!loop.runUntil([&task] { return task.done(); }, maxMs)) {
    throw std::runtime_error("the task did not finish");
  }
  return detail::resultOf(std::move(task));
}

}  // namespace quillmark::testing
