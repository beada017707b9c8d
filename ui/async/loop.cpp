#include "ui/async/loop.hpp"

#include "ui/core/errors.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillmark {

namespace {
thread_local Loop* currentLoop = nullptr;
}

Loop& Loop::current() {
  if (currentLoop == nullptr) {
    // A coroutine resumed on a thread without a loop is a programming error.
    std::fputs("quillmark: no event loop on this thread\n", stderr);
    std::abort();
  }
  return *currentLoop;
}

void Loop::makeCurrent() {
  previous_ = currentLoop;
  currentLoop = this;
}

void Loop::releaseCurrent() {
  if (currentLoop == this) currentLoop = previous_;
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
