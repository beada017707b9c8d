// Waiting for work that finishes on other threads (the host services' worker
// pool, a watch's own thread) and comes back to a VirtualLoop through post().
// The waits are for real I/O, not for product timers, which stay on virtual
// time; the limit only keeps a broken service from hanging a test.
#pragma once

#include "platform/worker_pool.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/virtual_loop.hpp"

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace quillmark::testing {

// Runs what is ready on `loop` until `done()` holds. False when `limit` passed first.
template <typename Done>
bool waitUntil(VirtualLoop& loop, Done done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    loop.runReady();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The task's result, or its failure rethrown, once it has finished.
template <typename T>
T waitForTask(VirtualLoop& loop, Task<T> task) {
  if (!waitUntil(loop, [&task] { return task.done(); })) {
    throw std::runtime_error("the task did not finish");
  }
  return runTask(loop, task);
}

// Returns once every piece of work queued on a one-thread pool before it is done.
inline void finishQueuedWork(WorkerPool& pool) {
  std::promise<void> reached;
  pool.submit([&reached] { reached.set_value(); });
  reached.get_future().wait();
}

}  // namespace quillmark::testing
