// sleep: a task that finishes after `ms` of elapsed time on the current loop's
// timers (not the wall clock). It fails with CancelledError at once when the
// token is already cancelled, or as soon as the token fires; its timer is then
// cancelled. Loop thread only.
#pragma once

#include "ui/async/cancel.hpp"
#include "ui/async/task.hpp"

#include <cstdint>

namespace quillmark {

Task<void> sleep(std::int64_t ms, CancelToken token = {});

}  // namespace quillmark
