// Runs the default GLib main context until something has happened, so that
// objects served in the test's own process (bus objects, the web view) can
// answer. A hang fails the wait instead of blocking the test.
#pragma once

#include <chrono>
#include <functional>

namespace quillmark::testing {

// Gives whether `done` held before `timeout` passed.
bool iterateUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace quillmark::testing
