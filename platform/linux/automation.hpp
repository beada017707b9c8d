// Automation, compiled in only by the build setting QUILLMARK_AUTOMATION (test
// builds): WebDriver (WebKitWebDriver) may drive the page of the window "main",
// and the folder dialog may answer from the environment. Both only in a run
// that asks for WebKit's remote inspector server (WEBKIT_INSPECTOR_SERVER), as
// WebKitWebDriver does for the program it starts and a test does for the one
// it attaches to with --target. GTK main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace quillmark {

// Whether this run was started to be driven.
bool automationRequested();

// Lets the driver drive `view` (made with is-controlled-by-automation) in
// `context`: every browsing context a session asks for is that one view.
// Both must outlive the sessions.
void acceptAutomation(WebKitWebContext* context, WebKitWebView* view);

// The folder the folder dialog answers with in a driven run, from
// QUILLMARK_AUTOMATION_FOLDER; none outside one, or when it is unset: the
// real dialog then shows. Native dialogs are beyond WebDriver.
std::optional<std::string> automationFolderAnswer();

}  // namespace quillmark
