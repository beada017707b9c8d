// GTK in the test process: one private desktop (Xvfb and a session bus) for
// the whole test program, started on first use, a way to run scripts in a web
// view's page, and the file chooser a test answers.
#pragma once

#include "tests/support/host/desktop_session.hpp"
#include "tests/support/host/main_context.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace quillmark::testing {

// Starts the desktop and GTK once; later calls give the same desktop.
const DesktopSession& gtkDesktop();

// Runs `script` in the view's page and gives its result as JSON text; the
// result of a script that fails is "error: " and the message.
std::string evaluate(WebKitWebView* view, const std::string& script);

// The open file chooser, as the user sees it: the native dialog's window; null
// while none is shown.
GtkFileChooser* openChooser();

}  // namespace quillmark::testing
