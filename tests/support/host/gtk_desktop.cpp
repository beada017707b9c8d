#include "tests/support/host/gtk_desktop.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace quillmark::testing {

const DesktopSession& gtkDesktop() {
  // Never destroyed: stopping its bus while this process still holds
  // connections to it would end the process with SIGTERM, as a vanishing
  // session bus does. Its servers die with the process; its home folder is
  // removed at exit.
  static DesktopSession* session = [] {
    auto* started = new DesktopSession;
    started->useInThisProcess();
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("GTK cannot open the display");
    static const std::string home = started->home();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(home, ignored);
    });
    return started;
  }();
  return *session;
}

std::string evaluate(WebKitWebView* view, const std::string& script) {
  struct Result {
    std::optional<std::string> text;
  } result;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value == nullptr) {
          out->text = std::string("error: ") + error->message;
          g_error_free(error);
          return;
        }
        gchar* json = jsc_value_is_undefined(value) ? g_strdup("undefined") : jsc_value_to_json(value, 0);
        out->text = json != nullptr ? json : "null";
        g_free(json);
        g_object_unref(value);
      },
      &result);
  if (!iterateUntil([&] { return result.text.has_value(); })) return "error: no answer";
  return *result.text;
}

GtkFileChooser* openChooser() {
  GtkFileChooser* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_FILE_CHOOSER(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
      found = GTK_FILE_CHOOSER(it->data);
    }
  }
  g_list_free(windows);
  return found;
}

}  // namespace quillmark::testing

// What the toolkit's own libraries keep for the whole process (font caches,
// the web engine's process-wide state, start-up tables) is theirs, not a leak
// of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:libfontconfig.so\n"
         "leak:_dl_init\n";
}
