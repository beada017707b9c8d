#include "ui/core/loop.hpp"

#include <cstdio>
#include <cstdlib>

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

}  // namespace quillmark
