// What an earlier run of the program leaves in a desktop session's home, for
// the tests that start it past its first-run set-up.
#pragma once

#include "tests/support/host/desktop_session.hpp"

#include <string>

namespace quillmark::testing {

// The program's data folder in the session's home (settings, grants).
std::string dataFolder(const DesktopSession& desktop);

// A chosen "WoW: Forever" game folder, granted in the dialog, with empty WTF
// and AddOns folders. Gives the folder's path.
std::string seedChosenFolder(const DesktopSession& desktop);

// `token` in the vault, as a sign-in would have stored it. Throws
// std::runtime_error when that fails.
void seedToken(const DesktopSession& desktop, const std::string& token);

}  // namespace quillmark::testing
