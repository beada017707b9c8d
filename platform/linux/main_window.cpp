/*
 * Builds and runs the program's GTK main window around a web view. The constructor turns a window
 * definition into GTK settings, adds the web view, connects the window's signals and realizes the
 * window without showing it. The static handlers get the MainWindow through the signal's user
 * data: deleteEvent sends close requests to the listeners, stateEvent undoes a forbidden maximize,
 * pressEvent records the last mouse press for startDragging, and realized withholds window-manager
 * functions. The destructor disconnects every handler bound to this object before it destroys the
 * widgets.
 */
#include "platform/linux/main_window.hpp"

#include <cstdio>

namespace quillmark {

namespace {

// Rows are packed RGBA with 8 bits per channel, so the row stride is width * 4 (a 32-pixel-wide
// icon gives 128). The pixbuf holds its own reference to the bytes, so the local reference is
// dropped at once.
GdkPixbuf* pixbufOf(const RgbaImage& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

// The colour's alpha runs from 0 to 255 and CSS needs 0 to 1, so 128 becomes 0.502. The style
// context keeps the provider alive after the local reference is dropped.
void paintBackground(GtkWindow* window, const Colour& colour) {
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%d, %d, %d, %.3f); }",
                colour.red, colour.green, colour.blue, colour.alpha / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, const WindowDefinition& definition,
                       const std::optional<RgbaImage>& icon, const PageFiles& files)
    : label_(definition.label),
      maximizable_(definition.maximizable),
      minimizable_(definition.minimizable),
      closable_(definition.closable) {
  // This sets the process-wide GTK setting, so it affects every window of the program.
  if (definition.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *definition.theme == WindowTheme::Dark, nullptr);
  }
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // Sinking takes a reference of our own, so the object stays valid until the destructor's unref,
  // even after gtk_widget_destroy.
  g_object_ref_sink(window_);
  gtk_window_set_application(window_, application);
  gtk_window_set_title(window_, definition.title.c_str());
  gtk_window_set_role(window_, definition.label.c_str());
  gtk_window_set_default_size(window_, definition.width, definition.height);
  GdkGeometry limits{};
  int hints = 0;
  // A side that is not given falls back to no limit: 0 for a minimum and G_MAXINT for a maximum.
  // For example, maxWidth 800 alone gives a maximum of 800 by G_MAXINT. With neither kind of limit
  // the hints stay 0 and nothing is constrained.
  if (definition.minWidth || definition.minHeight) {
    limits.min_width = definition.minWidth.value_or(0);
    limits.min_height = definition.minHeight.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (definition.maxWidth || definition.maxHeight) {
    limits.max_width = definition.maxWidth.value_or(G_MAXINT);
    limits.max_height = definition.maxHeight.value_or(G_MAXINT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &limits, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window_, definition.resizable);
  gtk_window_set_decorated(window_, definition.decorations);
  gtk_window_set_skip_taskbar_hint(window_, definition.skipTaskbar);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_focus_on_map(window_, definition.focus);
  // An explicit position wins over centring; when neither is set, the window manager places the
  // window.
  if (definition.position) {
    gtk_window_move(window_, definition.position->first, definition.position->second);
  } else if (definition.centred) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  if (icon) {
    GdkPixbuf* pixbuf = pixbufOf(*icon);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }
  if (definition.background) paintBackground(window_, *definition.background);

  webView_ = std::make_unique<WebView>(files, definition.background);
  gtk_container_add(GTK_CONTAINER(window_), webView_->widget());
  gtk_widget_show(webView_->widget());
  // The lambda captures this; it cannot outlive the window, because the destructor resets the web
  // view first.
  webView_->onDragRequested([this] { startDragging(); });

  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::deleteEvent), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&MainWindow::stateEvent), this);
  g_signal_connect(window_, "map", G_CALLBACK(&MainWindow::mapped), this);
  g_signal_connect(window_, "realize", G_CALLBACK(&MainWindow::realized), this);
  g_signal_connect(webView_->widget(), "button-press-event", G_CALLBACK(&MainWindow::pressEvent),
                   this);
  // The window exists on the display from the start, only unmapped.
  gtk_widget_realize(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  // Disconnecting first means no handler runs with a dangling this while the widgets are torn
  // down. The web view goes before the window is destroyed, while its widget is still inside the
  // window.
  if (webView_) g_signal_handlers_disconnect_by_data(webView_->widget(), this);
  g_signal_handlers_disconnect_by_data(window_, this);
  webView_.reset();
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
}

// The page hears first, so that it is laid out when the window first paints:
// the script goes to the web process ahead of the view's change of visibility.
void MainWindow::show() {
  webView_->windowShown(true);
  gtk_widget_show(GTK_WIDGET(window_));
}

// This is the reverse of show(): the window disappears first, and only then does the page hear it
// is hidden.
void MainWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  webView_->windowShown(false);
}

void MainWindow::minimize() { gtk_window_iconify(window_); }

void MainWindow::unminimize() { gtk_window_deiconify(window_); }

void MainWindow::focus() {
  // present() also uses the activation token a second start handed over.
  gtk_window_present(window_);
}

void MainWindow::close() { gtk_window_close(window_); }

void MainWindow::startDragging() {
  // Nothing happens before the web view has had a press, or while the window is hidden. The window
  // manager gets the press's button, root coordinates and timestamp.
  if (!lastPress_ || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_window_begin_move_drag(window_, static_cast<gint>(lastPress_->button), lastPress_->rootX,
                             lastPress_->rootY, lastPress_->time);
}

bool MainWindow::isVisible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

gboolean MainWindow::deleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // The window is kept only when a listener exists and returns true. With no listener set, every
  // request hides the window and reports it closed. close() goes through this same path.
  bool kept = window->onClose_ && window->onClose_();
  if (!kept) {
    window->hide();
    if (window->onClosed_) window->onClosed_();
  }
  return TRUE;  // GTK never destroys the window by itself
}

gboolean MainWindow::stateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // An unmaximizable window that was maximized anyway, for example by the window manager, is
  // unmaximized at once. FALSE lets the event go on to other handlers.
  if (!window->maximizable_ && (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    gtk_window_unmaximize(window->window_);
  }
  return FALSE;
}

gboolean MainWindow::pressEvent(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // Only single presses are recorded; the extra double-click and triple-click events leave the
  // last press as it was. Root coordinates are truncated to whole pixels.
  if (event->type == GDK_BUTTON_PRESS) {
    window->lastPress_ = Press{event->button, static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time};
  }
  return FALSE;  // the page gets the press as usual
}

void MainWindow::mapped(GtkWidget*, gpointer self) {
  // Centred at creation only: GTK would centre it again at every show.
  gtk_window_set_position(static_cast<MainWindow*>(self)->window_, GTK_WIN_POS_NONE);
}

void MainWindow::realized(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // With GDK_FUNC_ALL set, the other flags name what the window manager
  // must not offer.
  int withheld = (window->maximizable_ ? 0 : GDK_FUNC_MAXIMIZE) |
                 (window->minimizable_ ? 0 : GDK_FUNC_MINIMIZE) |
                 (window->closable_ ? 0 : GDK_FUNC_CLOSE);
  if (withheld != 0) {
    gdk_window_set_functions(gtk_widget_get_window(widget),
                             static_cast<GdkWMFunction>(GDK_FUNC_ALL | withheld));
  }
}

}  // namespace quillmark
