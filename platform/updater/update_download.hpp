// One blocking GET for the updater, on its own libcurl handle: no extra header
// fields, the HTTP grants not consulted (the feed and its packages are the
// updater's own business). A body is held only up to a bound, so a hostile or
// broken server cannot make the program hold more than that, and the transfer
// runs under time limits, so it cannot hold the updater's worker for ever.
// Called on a worker thread, never on the loop thread.
#pragma once

#include "platform/http_request.hpp"

#include <atomic>
#include <cstddef>
#include <string>

namespace quillmark {

// What one download may take: at most `bytes` of body, within the connect and
// silence limits of `times` and, when `wholeLimited`, its whole-exchange limit.
struct DownloadBounds {
  std::size_t bytes;
  HttpLimits times;
  bool wholeLimited = false;
};

// The body of a 2xx answer. Throws std::runtime_error naming the URL when no
// answer came, the answer is not a 2xx, the body would exceed its bound, a time
// limit passed, or `stop` became true meanwhile (checked about once a second
// while waiting). The body of an answer that is not a 2xx is not read: only its
// status counts, and an error page may never end.
std::string downloadBytes(const std::string& url, const DownloadBounds& bounds,
                          const std::atomic<bool>& stop);

}  // namespace quillmark
