// The verification page a person opens from the program to approve or decline
// a sign-in code. Signing in with Discord is stood in for by typing a name: the
// account of that name is used, or made. The pages escape everything they show.
#pragma once

#include <string>

namespace quillmark::devservice {

std::string htmlEscape(const std::string& text);

// The form for one code; it posts back to the same path.
std::string verifyPage(const std::string& userCode, const std::string& deviceName);

// What the person sees after deciding, or when the code cannot be used. With an
// account id, a button lets the developer act as the admin and approve it.
std::string outcomePage(const std::string& title, const std::string& text,
                        const std::string& pendingAccountId = "");

}  // namespace quillmark::devservice
