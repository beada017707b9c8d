// The tray host's side of the session bus, for tests: a stand-in
// org.kde.StatusNotifierWatcher that records the items that register, and a
// client that reads an item and its menu and acts on them as a panel would.
// Both use a private connection and answer while the test iterates the
// default main context (the helpers here do that while they wait).
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillmark::testing {

class StandInWatcher {
 public:
  // Returns once the watcher's name is owned on the bus.
  explicit StandInWatcher(const std::string& busAddress);
  StandInWatcher(const StandInWatcher&) = delete;
  StandInWatcher& operator=(const StandInWatcher&) = delete;
  ~StandInWatcher();

  // The service names that registered, in order.
  const std::vector<std::string>& registered() const { return registered_; }
  // Waits until some item has registered; gives its service name, or empty.
  std::string waitForItem(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  GDBusConnection* bus_;
  guint objectId_ = 0;
  guint nameId_ = 0;
  bool owned_ = false;
  std::vector<std::string> registered_;
};

class TrayClient {
 public:
  TrayClient(const std::string& busAddress, std::string service);
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;
  ~TrayClient();

  // A property of the item; the caller unrefs it. Throws when the call fails.
  GVariant* property(const std::string& name);
  std::string stringProperty(const std::string& name);
  // The ToolTip property's title.
  std::string tooltip();
  // How many NewToolTip signals came so far.
  int tooltipChanges() const { return tooltipChanges_; }

  void activate();
  void secondaryActivate();
  // The labels of the menu's top-level items, in order.
  std::vector<std::string> menuLabels();
  // Clicks the top-level menu item with this label.
  void clickMenuItem(const std::string& label);

  // Whether the item's bus name is still owned.
  bool present();

 private:
  struct MenuItem {
    int id;
    std::string label;
  };

  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args);
  std::string menuPath();
  // The top-level items of the menu at `path`, in order.
  std::vector<MenuItem> menuItems(const std::string& path);

  GDBusConnection* bus_;
  std::string service_;
  guint signalId_ = 0;
  int tooltipChanges_ = 0;
};

}  // namespace quillmark::testing
