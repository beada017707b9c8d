/*
 * Launches the default handler for the URL through GIO, with a launch context that leaves out the
 * web engine's options, and turns a failure into std::runtime_error with GIO's message.
 */
#include "platform/linux/browser_opener.hpp"

#include "platform/linux/child_environment.hpp"

#include <gio/gio.h>

#include <stdexcept>

namespace quillmark {

void openInBrowser(const std::string& url) {
  GError* error = nullptr;
  GAppLaunchContext* context = childLaunchContext();
  bool opened = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
  g_object_unref(context);
  if (opened) return;
  std::string message = "cannot open " + url + ": " + (error != nullptr ? error->message : "unknown failure");
  g_clear_error(&error);
  throw std::runtime_error(message);
}

}  // namespace quillmark
