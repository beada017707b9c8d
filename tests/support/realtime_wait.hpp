// runUntil: runs a RealtimeLoop until `done()` holds, for tests whose work comes
// back from real threads (a loopback server, the HTTP client's worker). `done`
// is checked after every millisecond of the loop's time; gives false when
// `limit` passed first, so that a broken case fails instead of hanging.
#pragma once

#include <chrono>
#include <functional>

#include "platform/realtime_loop.hpp"

namespace quillmark::testing {

bool runUntil(RealtimeLoop& loop, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace quillmark::testing
