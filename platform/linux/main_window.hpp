// MainWindow: the program's one window, "main": a GTK window holding the web
// view, created hidden and shown only when asked. A close request (the page's
// close button or the system's) goes to the close listener, which may keep the
// window open; otherwise the window hides and reports itself closed, and the
// window object stays valid until it is destroyed. It has every setting of its
// definition that GTK 3 can express; the frameless window's shadow and a
// transparent window are beyond it. GTK main thread only.
#pragma once

#include "config/window_definition.hpp"
#include "config/window_icon.hpp"
#include "platform/linux/web_view.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillmark {

class MainWindow {
 public:
  // Returns true to keep the window open.
  using CloseListener = std::function<bool()>;

  MainWindow(GtkApplication* application, const WindowDefinition& definition,
             const std::optional<RgbaImage>& icon, const PageFiles& files);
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
  bool minimizable_;
  bool closable_;
  GtkWindow* window_;
  std::unique_ptr<WebView> webView_;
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
