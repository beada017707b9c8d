// MemoryRelease: asks the host to give the memory that finished work freed back
// to the system. The allocator keeps freed pages for later allocations, so after
// a large piece of work (a 20 MiB saved-data file read, parsed and sent) a
// program that runs all day in the tray would otherwise go on holding its peak.
#pragma once

#include <functional>

namespace quillmark {

using MemoryRelease = std::function<void()>;

}  // namespace quillmark
