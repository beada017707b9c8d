// One blocking GET for the updater, on its own libcurl handle: no extra header
// fields, no time limit, the HTTP grants not consulted (the feed and its
// packages are the updater's own business). A body is held only up to a bound,
// so a hostile or broken server cannot make the program hold more than that.
// Called on a worker thread, never on the loop thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace quillmark {

// The body of a 2xx answer. Throws std::runtime_error naming the URL when no
// answer came, the answer is not a 2xx, the body would exceed `limit` bytes, or
// `stop` became true meanwhile (checked about once a second while waiting).
std::string downloadBytes(const std::string& url, std::size_t limit, const std::atomic<bool>& stop);

}  // namespace quillmark
