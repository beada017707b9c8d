// GTK in the test process: one private desktop (Xvfb and a session bus) for
// the whole test program, started on first use, and helpers that run the main
// context until something has happened. A hang fails the test instead of
// blocking it.
#pragma once

#include "tests/support/desktop_session.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

namespace quillmark::testing {

// Starts the desktop and GTK once; later calls give the same desktop.
const DesktopSession& gtkDesktop();

// Iterates the default main context until `done` holds or `timeout` passes;
// gives whether `done` held.
bool iterateUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs `script` in the view's page and gives its result as JSON text; the
// result of a script that fails is "error: " and the message.
std::string evaluate(WebKitWebView* view, const std::string& script);

}  // namespace quillmark::testing
