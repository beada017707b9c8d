// Runs a piece of a test as an ordinary user, so that file permissions apply:
// when the tests run as root (who ignores them), in a child process that has
// become "nobody"; otherwise right here. Paths the work uses must be open to
// others (see openToOthers).
#pragma once

#include <functional>
#include <string>

namespace quillmark::testing {

// The message of what `work` threw, or empty text when it succeeded.
std::string failureAsUnprivileged(const std::function<void()>& work);

// Lets everyone read and enter `path` and the folders above it that a
// temporary folder made private.
void openToOthers(const std::string& path);

}  // namespace quillmark::testing
