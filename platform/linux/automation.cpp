/*
 * Wires the test build's automation to WebKit and the environment. Both queries read variables
 * through environmentValue, which treats unset and empty alike. acceptAutomation allows automation
 * on the context; for each session started, sessionStarted names the application and answers every
 * create-web-view request with the one view it was given.
 */
#include "platform/linux/automation.hpp"

#include <cstdlib>

namespace quillmark {

namespace {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  // So WEBKIT_INSPECTOR_SERVER set to "" does not count as a driven run.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

WebKitWebView* sessionView(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void sessionStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  // The driver gives this name as the session's browserName.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quillmark");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The view travels as user data, so each session's requests get that same view.
  g_signal_connect(session, "create-web-view", G_CALLBACK(&sessionView), view);
}

}  // namespace

bool automationRequested() { return environmentValue("WEBKIT_INSPECTOR_SERVER").has_value(); }

void acceptAutomation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(&sessionStarted), view);
}

std::optional<std::string> automationFolderAnswer() {
  // The folder variable is ignored outside a driven run.
  if (!automationRequested()) return std::nullopt;
  return environmentValue("QUILLMARK_AUTOMATION_FOLDER");
}

}  // namespace quillmark
