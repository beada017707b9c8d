/*
 * Awaits each void task in list order and keeps only the first failure, rethrowing it once the
 * last task is done.
 */
#include "ui/async/when_all.hpp"

namespace quillmark {

Task<void> whenAll(std::vector<Task<void>> tasks) {
  std::exception_ptr firstFailure;
  for (const Task<void>& task : tasks) {
    try {
      co_await task;
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace quillmark
