// Opening a URL with the user's default handler for its scheme (the system
// browser for http and https), through GIO. Returns once the handler has been
// started. Blocking (it may wait on the session bus); any thread.
#pragma once

#include <string>

namespace quillmark {

// Throws std::runtime_error with the system's message when nothing can open it.
void openInBrowser(const std::string& url);

}  // namespace quillmark
