// StatusNotifierItem: a tray icon with its menu, on the session bus. The item
// is exported at /StatusNotifierItem under a name of its own and its menu at
// /MenuBar with libdbusmenu. It registers with the desktop's tray host (the
// org.kde.StatusNotifierWatcher) whenever one is on the bus, so a desktop
// without a tray is no error: the item waits and registers when a watcher
// appears. Removing the item (destroying it) takes it off the bus.
// GTK main thread only; listeners are called on that thread.
#pragma once

#include "config/window_icon.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _DbusmenuServer DbusmenuServer;

namespace quillmark {

struct TrayMenuEntry {
  std::string id;
  std::string text;
};

struct TraySettings {
  std::string id;
  std::string title;
  std::string tooltip;
  std::optional<RgbaImage> icon;  // none: an item without an image
  std::vector<TrayMenuEntry> menu;
};

// What the user did with the icon, as the tray host reports it.
enum class TrayAction { Activate, SecondaryActivate, ContextMenu, Scroll };

class StatusNotifierItem {
 public:
  using ActionListener = std::function<void(TrayAction)>;
  using MenuListener = std::function<void(const std::string& id)>;

  // Throws std::runtime_error when the session bus cannot be reached or the
  // item cannot be exported.
  StatusNotifierItem(TraySettings settings, ActionListener onAction, MenuListener onMenu);
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
  ~StatusNotifierItem();

  void setTooltip(const std::string& text);
  const std::string& busName() const { return busName_; }

 private:
  static void methodCall(GDBusConnection*, const char*, const char*, const char*,
                         const char* method, GVariant*, GDBusMethodInvocation* invocation,
                         gpointer self);
  static GVariant* getProperty(GDBusConnection*, const char*, const char*, const char*,
                               const char* property, GError**, gpointer self);
  static void nameAcquired(GDBusConnection*, const char*, gpointer self);
  static void watcherAppeared(GDBusConnection*, const char*, const char*, gpointer self);
  static void watcherVanished(GDBusConnection*, const char*, gpointer self);
  void registerWithWatcher();
  GVariant* pixmaps() const;

  TraySettings settings_;
  std::vector<std::uint8_t> iconPixels_;  // the icon as the protocol carries it
  ActionListener onAction_;
  MenuListener onMenu_;
  std::string busName_;
  GDBusConnection* bus_ = nullptr;
  guint objectId_ = 0;
  guint nameId_ = 0;
  guint watchId_ = 0;
  bool ownsName_ = false;
  bool watcherPresent_ = false;
  GCancellable* cancellable_;
  DbusmenuServer* menu_ = nullptr;
};

}  // namespace quillmark
