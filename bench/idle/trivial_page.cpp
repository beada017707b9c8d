// The idle benchmark's yardstick: the least a window with one web view costs
// in this web engine. The window and the view are made as the program makes
// its own (an ephemeral context, the same cache model and hardware policy,
// realized but not shown), and the page is a line of text. With --show the
// window is shown too, the yardstick of the program's window open; with
// --shown-once it is shown until a second after the page loaded, then hidden,
// the yardstick of the program's window closed to the tray after a show.
// Prints "loaded" once the page has loaded (and, shown once, the window hid),
// then idles until it is stopped.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Trivial</title></head>"
    "<body><p>A trivial page.</p></body></html>";

void sayLoaded() {
  std::puts("loaded");
  std::fflush(stdout);
}

// The window to hide a second after the page loaded, or none.
GtkWidget* hideOnceLoaded = nullptr;

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (hideOnceLoaded == nullptr) {
    sayLoaded();
    return;
  }
  g_timeout_add_seconds(1, [](gpointer) -> gboolean {
    gtk_widget_hide(hideOnceLoaded);
    sayLoaded();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Trivial page");
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 680);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  gtk_widget_realize(window);
  const bool shownOnce = argc > 1 && std::strcmp(argv[1], "--shown-once") == 0;
  if (shownOnce) hideOnceLoaded = window;
  if (shownOnce || (argc > 1 && std::strcmp(argv[1], "--show") == 0)) gtk_widget_show(window);

  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_main();
  return 0;
}
