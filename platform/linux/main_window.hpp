// MainWindow: the program's one window, "main": a GTK window holding the web
// view, created hidden and shown only when asked. A close request (the page's
// close button or the system's) goes to the close listener, which may cancel
// it; a request nobody cancels hides the window and reports it closed, and the
// window object stays valid until it is destroyed. GTK main thread only.
#pragma once

#include "platform/linux/web_view.hpp"
#include "platform/rgba_icon.hpp"
#include "ui/shell/window_port.hpp"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillmark {

// What the shell can express of the window's definition under GTK 3.
struct WindowSettings {
  std::string label;
  bool createdAtStart = true;
  std::string page;  // the embedded page's path
  std::string title;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool centred = false;
  bool resizable = true;
  bool maximizable = true;
  bool visible = true;  // shown at creation
  bool decorations = true;
  bool darkTheme = false;
  bool skipTaskbar = false;
  std::uint8_t background[4] = {0, 0, 0, 255};  // red, green, blue, alpha
  std::optional<RgbaIcon> icon;
};

class MainWindow {
 public:
  using CloseListener = std::function<void(CloseRequest&)>;

  MainWindow(GtkApplication* application, const WindowSettings& settings, const PageFiles& files);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  const std::string& label() const { return label_; }
  WebView& webView() { return *webView_; }
  GtkWindow* gtkWindow() const { return window_; }

  void show();
  void hide();
  void minimize();
  void unminimize();
  // Raises the window and gives it the keyboard focus.
  void focus();
  // Raises a close request, as the system's close does.
  void close();
  // Moves the window with the mouse from the last press on the web view.
  void startDragging();

  bool isVisible() const;
  bool isMinimized() const { return minimized_; }

  void onCloseRequested(CloseListener listener) { onClose_ = std::move(listener); }
  // After a close request that nobody cancelled.
  void onClosed(std::function<void()> listener) { onClosed_ = std::move(listener); }

 private:
  static gboolean deleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean stateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean pressEvent(GtkWidget*, GdkEventButton* event, gpointer self);
  static void mapped(GtkWidget*, gpointer self);
  static void realized(GtkWidget*, gpointer self);

  std::string label_;
  bool maximizable_;
  GtkWindow* window_;
  std::unique_ptr<WebView> webView_;
  bool minimized_ = false;
  struct Press {
    guint button;
    gint rootX;
    gint rootY;
    guint32 time;
  };
  std::optional<Press> lastPress_;
  CloseListener onClose_;
  std::function<void()> onClosed_;
};

}  // namespace quillmark
