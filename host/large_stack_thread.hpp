// Runs a piece of work on a thread of its own with a stack of a given size
// and waits for it to end. std::thread cannot choose its stack size.
#pragma once

#include <cstddef>
#include <functional>

namespace quillmark {

// Gives false, having run nothing, when no such thread can be started.
// `work` must not throw.
bool runOnOwnThread(const char* name, std::size_t stackBytes, std::function<void()> work);

}  // namespace quillmark
