// WorkerPool: the threads on which the host services do their blocking work
// (file reads and writes, starting programs, the opener), so that the loop
// thread never waits on the disk. offLoop() runs one piece of work there and
// finishes a task with its result, or its failure, back on the loop that asked.
//
// The pool must be stopped before the loops its work reports to go. Stopping
// it drops the work still queued (the tasks of dropped work never finish, and
// what awaits them is destroyed), then waits for the work that is running;
// destroying it stops it.
#pragma once

#include "platform/mutex.hpp"
#include "ui/async/loop.hpp"
#include "ui/async/task.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillmark {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 4);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Runs `work` on one of the threads; once the pool is stopped, drops it at
  // once. Thread-safe.
  void submit(std::function<void()> work) EXCLUDES(mutex_);
  // See above. Later calls do nothing. Call it from outside the pool.
  void stop() EXCLUDES(mutex_);

 private:
  void run() EXCLUDES(mutex_);

  Mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::vector<std::thread> threads_;
};

// Runs `work` on `pool`; its result or failure finishes the task on the
// current loop. Call on the loop thread. `work` must not touch loop-thread
// state, since it runs elsewhere.
template <typename Work>
Task<std::invoke_result_t<Work&>> offLoop(WorkerPool& pool, Work work) {
  using T = std::invoke_result_t<Work&>;
  Deferred<T> deferred;
  Task<T> task = deferred.task();
  Loop& loop = Loop::current();
  // The deferred always travels on to the loop, so it is never the worker that
  // lets go of it last.
  pool.submit([&loop, deferred = std::move(deferred), work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        loop.post([deferred = std::move(deferred)] { deferred.resolve(); });
      } else {
        T result = work();
        // Moved on at every step: a result may be a whole saved-data file.
        loop.post([deferred = std::move(deferred), result = std::move(result)]() mutable {
          deferred.resolve(std::move(result));
        });
      }
    } catch (...) {
      loop.post([deferred = std::move(deferred), failure = std::current_exception()] {
        deferred.reject(failure);
      });
    }
  });
  return task;
}

}  // namespace quillmark
