#include "ui/async/loop.hpp"

#include "ui/async/error_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillmark {

namespace {

// The newest loop on this thread; each loop links to the one made before it.
thread_local Loop* currentLoop = nullptr;

[[noreturn]] void stop(const char* line) {
  std::fputs(line, stderr);
  std::abort();
}

}  // namespace

Loop& Loop::current() {
  // A coroutine resumed on a thread without a loop is a programming error.
  if (currentLoop == nullptr) stop("quillmark: no event loop on this thread\n");
  return *currentLoop;
}

void Loop::makeCurrent() {
  thread_ = std::this_thread::get_id();
  previous_ = currentLoop;
  currentLoop = this;
}

void Loop::releaseCurrent() {
  assertLoopThread();
  // Unlinked wherever it sits: loops need not die in the reverse order of
  // their making.
  for (Loop** link = &currentLoop; *link != nullptr; link = &(*link)->previous_) {
    if (*link == this) {
      *link = previous_;
      return;
    }
  }
}

void Loop::assertLoopThread() const {
#ifndef NDEBUG
  if (std::this_thread::get_id() != thread_) {
    stop("quillmark: loop-thread-only call made on another thread\n");
  }
#endif
}

void Loop::runCallback(const Callback& callback) noexcept {
  try {
    callback();
  } catch (...) {
    reportUnhandledFailure(std::current_exception());
  }
}

void setUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler) {
  Loop::current().unhandledFailureHandler_ = std::move(handler);
}

void reportUnhandledFailure(std::exception_ptr failure) noexcept {
  if (currentLoop != nullptr && currentLoop->unhandledFailureHandler_) {
    currentLoop->unhandledFailureHandler_(failure);
    return;
  }
  std::string line = "Quillmark: unhandled failure: " + errorText(failure) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace quillmark
