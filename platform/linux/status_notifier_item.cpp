/*
 * Publishes a tray icon by the StatusNotifierItem protocol on the session bus. The constructor
 * exports the item object, exports a dbusmenu menu with one entry per menu setting, claims a name
 * unique to the process, and watches for the tray's watcher service. Registration with the watcher
 * happens only once the name is owned and the watcher is present, whichever comes second. The bus
 * then reads properties through getProperty, and its method calls reach the action listener
 * through methodCall.
 */
#include "platform/linux/status_notifier_item.hpp"

#include "platform/tray_pixmap.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <stdexcept>

namespace quillmark {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>
)xml";

GDBusInterfaceInfo* itemInterface() {
  // The description is parsed once for the process and kept for its whole run. It declares one
  // interface, which is element 0.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// Items of one process are numbered, as the protocol's names are.
int nextItemNumber() {
  static int number = 0;
  return ++number;
}

// Each menu entry's signal carries one of these, pointing at the item's menu listener and holding
// a copy of the entry's id. The signal's destroy notify deletes it.
struct MenuBinding {
  StatusNotifierItem::MenuListener* listener;
  std::string id;
};

}  // namespace

StatusNotifierItem::StatusNotifierItem(TraySettings settings, ActionListener onAction,
                                       MenuListener onMenu)
    : settings_(std::move(settings)),
      // A broken icon fails here, not on the bus.
      iconPixels_(settings_.icon ? argbPixmap(*settings_.icon) : std::vector<std::uint8_t>{}),
      onAction_(std::move(onAction)),
      onMenu_(std::move(onMenu)),
      busName_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
               std::to_string(nextItemNumber())),
      cancellable_(g_cancellable_new()) {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // Each failure path releases what was made before it, then throws.
  if (bus_ == nullptr) {
    std::string message = std::string("cannot reach the session bus: ") + error->message;
    g_error_free(error);
    g_object_unref(cancellable_);
    throw std::runtime_error(message);
  }
  // With no set-property handler, every property is read-only for callers. The table is static
  // because GDBus keeps using it after registration.
  static const GDBusInterfaceVTable vtable = {&StatusNotifierItem::methodCall,
                                              &StatusNotifierItem::getProperty, nullptr, {}};
  objectId_ = g_dbus_connection_register_object(bus_, kItemPath, itemInterface(), &vtable, this,
                                                nullptr, &error);
  if (objectId_ == 0) {
    std::string message = std::string("cannot create the tray icon: ") + error->message;
    g_error_free(error);
    g_object_unref(bus_);
    g_object_unref(cancellable_);
    throw std::runtime_error(message);
  }

  menu_ = dbusmenu_server_new(kMenuPath);
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const TrayMenuEntry& entry : settings_.menu) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
    g_signal_connect_data(
        item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
        G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer data) {
          auto* binding = static_cast<MenuBinding*>(data);
          // The listener is checked at click time, so an empty menu listener turns clicks into
          // no-ops.
          if (*binding->listener) (*binding->listener)(binding->id);
        }),
        new MenuBinding{&onMenu_, entry.id},
        [](gpointer data, GClosure*) { delete static_cast<MenuBinding*>(data); }, GConnectFlags{});
    dbusmenu_menuitem_child_append(root, item);
    // The root holds each appended child, so the local references can go.
    g_object_unref(item);
  }
  dbusmenu_server_set_root(menu_, root);
  g_object_unref(root);

  // No handler is given for losing the name. The watcher callbacks fire whenever the watcher
  // appears or vanishes.
  nameId_ = g_bus_own_name_on_connection(bus_, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                         &StatusNotifierItem::nameAcquired, nullptr, this, nullptr);
  watchId_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            &StatusNotifierItem::watcherAppeared,
                                            &StatusNotifierItem::watcherVanished, this, nullptr);
}

StatusNotifierItem::~StatusNotifierItem() {
  // Cancelling first stops a registration call that is still waiting.
  g_cancellable_cancel(cancellable_);
  g_bus_unwatch_name(watchId_);
  // Giving up the name is what tells the tray host the item is gone.
  g_bus_unown_name(nameId_);
  g_dbus_connection_unregister_object(bus_, objectId_);
  g_object_unref(menu_);  // unexports the menu; its items hold our listener
  g_object_unref(cancellable_);
  // Flushing sends the name release and unregistration before the connection is dropped.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

void StatusNotifierItem::setTooltip(const std::string& text) {
  settings_.tooltip = text;
  // The signal carries no data; hosts read the ToolTip property again and find the new text.
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, "NewToolTip", nullptr,
                                nullptr);
}

GVariant* StatusNotifierItem::pixmaps() const {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // Without an icon the array is empty. Otherwise it holds one entry with the icon's size and the
  // bytes argbPixmap made at construction.
  if (settings_.icon) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, iconPixels_.data(),
                                                iconPixels_.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", settings_.icon->width, settings_.icon->height, bytes);
  }
  return g_variant_builder_end(&list);
}

GVariant* StatusNotifierItem::getProperty(GDBusConnection*, const char*, const char*, const char*,
                                          const char* property, GError**, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  std::string name(property);
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(item->settings_.id.c_str());
  if (name == "Title") return g_variant_new_string(item->settings_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string("");
  if (name == "IconPixmap") return item->pixmaps();
  if (name == "ToolTip") {
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
    // The tooltip text goes in the title slot, with an empty icon name, no pixmaps and an empty
    // description.
    return g_variant_new("(sa(iiay)ss)", "", &none, item->settings_.tooltip.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // Any property not listed returns nullptr.
  return nullptr;
}

void StatusNotifierItem::methodCall(GDBusConnection*, const char*, const char*, const char*,
                                    const char* method, GVariant*,
                                    GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // The call's arguments, such as coordinates or scroll delta, are not used; only the method name
  // reaches the listener. Any name other than the first three is treated as Scroll.
  std::string name(method);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Answered first: a listener may remove the item.
  TrayAction action = name == "Activate"            ? TrayAction::Activate
                      : name == "SecondaryActivate" ? TrayAction::SecondaryActivate
                      : name == "ContextMenu"       ? TrayAction::ContextMenu
                                                    : TrayAction::Scroll;
  if (item->onAction_) item->onAction_(action);
}

void StatusNotifierItem::nameAcquired(GDBusConnection*, const char*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->ownsName_ = true;
  item->registerWithWatcher();
}

void StatusNotifierItem::watcherAppeared(GDBusConnection*, const char*, const char*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->watcherPresent_ = true;
  item->registerWithWatcher();
}

void StatusNotifierItem::watcherVanished(GDBusConnection*, const char*, gpointer self) {
  // Clearing this means the watcher's next appearance registers the item again.
  static_cast<StatusNotifierItem*>(self)->watcherPresent_ = false;
}

void StatusNotifierItem::registerWithWatcher() {
  // The call sends no reply handler, so the watcher's answer is never looked at.
  if (!ownsName_ || !watcherPresent_) return;
  // A refusal leaves the item exported; a later watcher gets another try.
  g_dbus_connection_call(bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", busName_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, nullptr, nullptr);
}

}  // namespace quillmark
