// Mutex and MutexLock: a std::mutex that clang's thread-safety analysis sees, so
// the compiler checks that a member marked GUARDED_BY(mutex_) is only touched with
// the mutex held, and that a function marked REQUIRES(mutex_) is only called so.
// Other compilers ignore the annotations.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define QUILLMARK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QUILLMARK_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) QUILLMARK_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY QUILLMARK_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) QUILLMARK_THREAD_ANNOTATION(guarded_by(x))
#define ACQUIRE(...) QUILLMARK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QUILLMARK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define REQUIRES(...) QUILLMARK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QUILLMARK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace quillmark {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Lets go of the mutex before the scope ends, and takes it again.
  void unlock() RELEASE() { lock_.unlock(); }
  void lock() ACQUIRE() { lock_.lock(); }

  // Releases the mutex while it waits for `condition` and holds it again before it
  // returns. Wakes may be spurious: callers wait in a loop over their condition,
  // which the analysis then sees checked under the mutex.
  void wait(std::condition_variable& condition) { condition.wait(lock_); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace quillmark
