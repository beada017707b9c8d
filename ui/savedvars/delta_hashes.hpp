// The hashes that the recordings service and the delta builder both take over
// canonical text: a value's 16-digit short hash, the tail hash of a run of list
// elements, and the 64-digit content hash of a whole root map.
#pragma once

#include "ui/savedvars/saved_value.hpp"

#include <cstddef>
#include <span>
#include <string>

namespace quillmark {

// A log node's tail covers the stored list's last min(kLogWindow, n) elements.
inline constexpr std::size_t kLogWindow = 4;

// shortHash of the value's canonical text.
std::string valueHash(const SavedValue& value);

// shortHash of the given value hashes joined with ",": for a window of a list
// elements, a text of 17·a − 1 characters.
std::string tailHash(std::span<const std::string> valueHashes);

// sha256Hex of the canonical text of the whole root map.
std::string contentHash(const RootMap& roots);

}  // namespace quillmark
