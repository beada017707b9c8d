// How long ago (or how far ahead) a stored time is, in the standard English
// relative-time wording: "just now", "5 minutes ago", "in 1 hour",
// "yesterday", "400 days ago". Halves round towards the future, so 90 seconds
// ago is "1 minute ago".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

// `at` is ISO-8601 text; "never" for none, and for a text that is no time.
// `nowMs` (ms since the epoch) defaults to the current loop's wall clock.
std::string timeAgo(const std::optional<std::string>& at,
                    std::optional<std::int64_t> nowMs = std::nullopt);

}  // namespace quillmark
