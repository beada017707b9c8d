// Where the game's installer puts its install root on each platform. Detection
// searches these, in this order, before the user picks a folder by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// For "windows" the 32-bit then the 64-bit programs folder, for "macos" the
// applications folder, for any other platform none.
std::vector<std::string> defaultInstallRoots(std::string_view platform);

}  // namespace quillmark
