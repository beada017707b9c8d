// Task<T>: an operation that completes later, awaited like a JavaScript promise.
//
// A function that returns Task<T> and uses co_await or co_return is an eager
// coroutine: calling it runs its body at once, up to its first suspension, and
// gives back a Task, a cheap copyable handle on the completion (the result or
// the failure) that all its copies share.
//   - `co_await task` gives a copy of the result or rethrows the failure. Any
//     number of handles may await one task, before or after it finished. An
//     awaiter left the task's only holder (`co_await std::move(task)`, or an
//     awaited call, once its Deferred has gone) takes the result by move.
//   - A coroutine waiting on a task is resumed through Loop::current().post()
//     once the task finishes, never from inside the finishing code, so a long
//     chain of awaits does not grow the stack.
//
// Ownership:
//   - A running coroutine owns its frame and frees it when it finishes. A handle
//     never cancels or destroys the work; cancel through a CancelToken.
//   - While suspended, a frame belongs to what it waits on: a task's list of
//     waiters, or a loop callback or timer. Work that can never finish (its loop
//     dropped the callback it waited on, or its Deferred was dropped unresolved)
//     is destroyed, and every coroutine waiting on it with it. Those never
//     resume, but their locals are destroyed, so nothing leaks.
//   - A member-function coroutine uses `this` after it suspends: the object must
//     outlive its running operations. A lambda coroutine keeps its captures in
//     the lambda object, not in its frame: pass what it needs as parameters.
//   - A failure that was never rethrown to an awaiter goes to the loop-wide
//     unhandled-failure handler (ui/async/loop.hpp) once the work has finished and
//     the last handle is gone; a waiter destroyed before it resumed heard nothing.
//     Task is [[nodiscard]]: detach() says that nobody will await it.
//   - liveTaskFrames() counts the frames that exist, so that a test can check
//     that none is left once its loop is drained: a frame left then is a leak.
//
// Deferred<T> is the completion source that bridges callbacks into tasks. A host
// service working on its own thread posts its result back, moving its copy of the
// Deferred into the callback, so that every copy is used and dropped on the loop
// thread:
//
//   Task<Bytes> readFile(std::string path) {
//     Deferred<Bytes> done;
//     Loop& loop = Loop::current();
//     workers.run([&loop, done, path]() mutable {
//       Bytes bytes = readAll(path);  // on the worker thread
//       loop.post([done = std::move(done), bytes] { done.resolve(bytes); });
//     });
//     return done.task();
//   }
//
// A coroutine that keeps a Deferred of its own (to settle it itself, say when
// its token fires) awaits the Deferred itself, `co_await deferred`, not its
// task: its own copy then does not keep the work alive, and once every other
// copy is gone unsettled the await fails with AbandonedError ("abandoned")
// instead of waiting for good.
//
// Loop thread only, but for moving a Deferred into a posted callback. T must be
// copyable.
#pragma once

#include <atomic>
#include <cassert>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillmark {

template <typename T = void>
class Task;

// The failure of an await on a Deferred whose every other copy went away
// unsettled. Its message is "abandoned".
class AbandonedError : public std::runtime_error {
 public:
  AbandonedError();
};

namespace detail {

inline std::atomic<std::size_t> liveFrames{0};

// The completion that all handles of one task share. Finishing posts every
// waiting coroutine to the loop; abandoning destroys them.
class TaskStateBase {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  // Reports a failure that nobody awaited.
  ~TaskStateBase();

  bool finished() const { return finished_; }
  void fail(std::exception_ptr failure) { failure_ = std::move(failure); }
  // Marks the task finished and posts every waiting coroutine to the loop.
  void finish();
  // The work will never finish: destroys every coroutine waiting on it.
  void abandon() noexcept;
  // Suspends `waiter` until the task finishes.
  void wait(std::coroutine_handle<> waiter);

 protected:
  // Rethrows the failure, if there is one: that delivers it.
  void rethrowFailure();

 private:
  bool finished_ = false;
  bool abandoned_ = false;
  bool delivered_ = false;
  std::exception_ptr failure_;
  std::vector<std::coroutine_handle<>> waiting_;
};

template <typename T>
class TaskState : public TaskStateBase {
 public:
  void setValue(T value) { value_.emplace(std::move(value)); }
  T result() {
    rethrowFailure();
    return *value_;
  }
  // The result for its last reader.
  T takeResult() {
    rethrowFailure();
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> : public TaskStateBase {
 public:
  void result() { rethrowFailure(); }
  void takeResult() { rethrowFailure(); }
};

template <typename T>
class PromiseBase {
 public:
  PromiseBase() : state_(std::make_shared<TaskState<T>>()) {
    liveFrames.fetch_add(1, std::memory_order_relaxed);
  }
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  // A frame destroyed before it finished was dropped while suspended.
  ~PromiseBase() {
    liveFrames.fetch_sub(1, std::memory_order_relaxed);
    if (!state_->finished()) state_->abandon();
  }

  Task<T> get_return_object() { return Task<T>(state_); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept {
    state_->finish();
    return {};
  }
  void unhandled_exception() noexcept { state_->fail(std::current_exception()); }

 protected:
  std::shared_ptr<TaskState<T>> state_;
};

template <typename T>
class Promise : public PromiseBase<T> {
 public:
  void return_value(T value) { this->state_->setValue(std::move(value)); }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  void return_void() {}
};

template <typename T>
class DeferredBase;

}  // namespace detail

// The frames of Task coroutines that exist now, on every thread.
inline std::size_t liveTaskFrames() { return detail::liveFrames.load(std::memory_order_relaxed); }

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;

  // True once the work has finished, with a result or a failure.
  bool done() const { return state_ && state_->finished(); }

  // Lets go of this handle: nobody will await it through this one. A failure
  // that no other handle awaits goes to the unhandled-failure handler.
  void detach() { state_.reset(); }

  auto operator co_await() const& {
    assert(state_ && "a detached task cannot be awaited");
    return Awaiter{state_};
  }
  // The handle lets go as it awaits, so the awaiter may be the last holder.
  auto operator co_await() && {
    assert(state_ && "a detached task cannot be awaited");
    return Awaiter{std::move(state_)};
  }

 private:
  friend class detail::PromiseBase<T>;
  friend class detail::DeferredBase<T>;

  struct Awaiter {
    std::shared_ptr<detail::TaskState<T>> state;

    bool await_ready() const { return state->finished(); }
    void await_suspend(std::coroutine_handle<> waiter) { state->wait(waiter); }
    // Holding the state alone, nothing else can read the result, nor can a new
    // holder appear, since only a holder can make one.
    T await_resume() { return state.use_count() == 1 ? state->takeResult() : state->result(); }
  };

  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <typename T>
class DeferredBase {
 public:
  DeferredBase() = default;
  DeferredBase(const DeferredBase& other) : source_(other.source_) {
    if (source_) ++source_->holders;
  }
  DeferredBase(DeferredBase&& other) noexcept : source_(std::move(other.source_)) {}
  DeferredBase& operator=(const DeferredBase& other) {
    DeferredBase copy(other);
    std::swap(source_, copy.source_);
    return *this;
  }
  DeferredBase& operator=(DeferredBase&& other) noexcept {
    DeferredBase taken(std::move(other));
    std::swap(source_, taken.source_);
    return *this;
  }
  ~DeferredBase() { letGo(); }

  Task<T> task() const { return Task<T>(source_->state); }

  // Fails the task. Ignored once the task is settled.
  void reject(std::exception_ptr failure) const { source_->reject(std::move(failure)); }

  // Awaits the task, lending this copy to the awaiter: while it waits, the copy
  // does not keep the work alive, so a coroutine may keep its own Deferred (to
  // settle it itself, as on cancellation) and still hear when every other copy
  // went unsettled: the await then fails with AbandonedError. The copy must stay
  // in place until the await ends.
  auto operator co_await() const& { return LentAwaiter(source_); }
  auto operator co_await() const&& = delete;

 protected:
  // The producer's side: every copy of one Deferred. When its last copy goes
  // unsettled, the task can never finish, and the coroutines waiting on it are
  // destroyed. When only copies lent to their awaiters are left, the task fails
  // with AbandonedError.
  struct Source {
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
      if (!state->finished()) state->abandon();
    }

    void reject(std::exception_ptr failure) {
      if (state->finished()) return;
      state->fail(std::move(failure));
      state->finish();
    }
    // Every copy left is lent to a coroutine that waits for this very task.
    void checkAbandoned() {
      if (holders > 0 && holders == lent) reject(std::make_exception_ptr(AbandonedError()));
    }

    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    int holders = 1;  // the Deferred copies
    int lent = 0;     // of them, lent to their awaiters
  };

  std::shared_ptr<Source> source_ = std::make_shared<Source>();

 private:
  struct LentAwaiter {
    std::shared_ptr<Source> source;
    bool lending = false;

    explicit LentAwaiter(std::shared_ptr<Source> lender) : source(std::move(lender)) {}
    LentAwaiter(const LentAwaiter&) = delete;
    LentAwaiter& operator=(const LentAwaiter&) = delete;
    ~LentAwaiter() { giveBack(); }

    bool await_ready() const { return source->state->finished(); }
    void await_suspend(std::coroutine_handle<> waiter) {
      source->state->wait(waiter);
      lending = true;
      ++source->lent;
      source->checkAbandoned();
    }
    T await_resume() {
      giveBack();
      return source->state->result();
    }
    void giveBack() {
      if (lending) --source->lent;
      lending = false;
    }
  };

  void letGo() noexcept {
    if (!source_) return;  // moved from
    --source_->holders;
    source_->checkAbandoned();
  }
};

}  // namespace detail

// A completion source: a task that finishes when resolve() or reject() is called,
// the first call winning. Copies share the one task, so a copy may travel in a
// callback. Dropping the last copy unsettled destroys the coroutines waiting on
// the task.
template <typename T = void>
class Deferred : public detail::DeferredBase<T> {
 public:
  void resolve(T value) const {
    detail::TaskState<T>& state = *this->source_->state;
    if (state.finished()) return;
    state.setValue(std::move(value));
    state.finish();
  }
};

template <>
class Deferred<void> : public detail::DeferredBase<void> {
 public:
  void resolve() const {
    detail::TaskState<void>& state = *this->source_->state;
    if (state.finished()) return;
    state.finish();
  }
};

// Tasks that are finished from the start.
template <typename T>
Task<T> readyTask(T value) {
  Deferred<T> deferred;
  deferred.resolve(std::move(value));
  return deferred.task();
}

inline Task<void> readyTask() {
  Deferred<void> deferred;
  deferred.resolve();
  return deferred.task();
}

template <typename T = void>
Task<T> failedTask(std::exception_ptr failure) {
  Deferred<T> deferred;
  deferred.reject(std::move(failure));
  return deferred.task();
}

}  // namespace quillmark
