// Runs the default GLib main context until something has happened, so that
// objects served in the test's own process (bus objects, the web view) can
// answer. A hang fails the wait instead of blocking the test.
#pragma once

#include "tests/support/run_task.hpp"
#include "ui/async/task.hpp"

#include <chrono>
#include <functional>
#include <stdexcept>

namespace quillmark::testing {

// Gives whether `done` held before `timeout` passed.
bool iterateUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The result of `task`, or its failure rethrown, once work on the default main
// context (a GlibLoop on it) has finished it. Throws std::runtime_error when it
// has not within `timeout`.
template <typename T>
T finishOnMainContext(Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  if (!iterateUntil([&task] { return task.done(); }, timeout)) {
    throw std::runtime_error("the task did not finish");
  }
  return detail::resultOf(std::move(task));
}

}  // namespace quillmark::testing
