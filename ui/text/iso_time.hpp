// Persisted times: ISO-8601 text in UTC with milliseconds
// ("2026-12-15T19:23:08.123Z"), against milliseconds since the Unix epoch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

std::string isoTime(std::int64_t epochMs);

// Reads "YYYY-MM-DDTHH:MM[:SS[.fraction]]" followed by "Z" or an offset
// ("+HH:MM"), and a bare date "YYYY-MM-DD" as midnight UTC. None for anything else.
std::optional<std::int64_t> parseIsoTime(std::string_view text);

}  // namespace quillmark
