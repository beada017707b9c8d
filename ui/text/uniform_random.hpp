// UniformRandom: the source that random delays draw from, numbers in [0, 1)
// with 0 included and 1 excluded. Components take one at construction so that
// tests can hand in fixed draws. Not for secrets (coding.hpp has randomBytes).
#pragma once

#include <functional>

namespace quillmark {

using UniformRandom = std::function<double()>;

// A standard engine seeded once from the system's random device.
UniformRandom uniformRandom();

}  // namespace quillmark
