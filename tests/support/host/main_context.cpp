#include "tests/support/host/main_context.hpp"

#include <glib.h>

namespace quillmark::testing {

bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Without blocking, so the deadline is looked at often.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

}  // namespace quillmark::testing
