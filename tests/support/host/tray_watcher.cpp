/*
 * Plays both ends of the tray protocol on a test bus, each over a private connection of its own.
 * StandInWatcher serves a watcher object and owns its well-known name; it records each item that
 * registers and announces it with a signal. TrayClient reads one item's properties, calls its
 * activation methods and its dbusmenu menu the way a panel does, and counts its tooltip signals.
 * Every wait goes through iterateUntil on the main context, so handlers of objects served in this
 * same process, the watcher's included, run while a test waits.
 */
#include "tests/support/host/tray_watcher.hpp"

#include "tests/support/host/main_context.hpp"

#include <optional>
#include <stdexcept>

namespace quillmark::testing {

namespace {

constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>
)xml";

// Connects to a bus address rather than the session bus. The message-bus flag makes the connection
// register with the bus daemon and get a unique name, which owning a name needs. A failure throws
// with GLib's message.
GDBusConnection* connect(const std::string& address) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot connect to the test bus: " + message);
  }
  return bus;
}

// An asynchronous call, waited for by iterating the main context, so that
// objects served in this same process can answer.
GVariant* callAndWait(GDBusConnection* bus, const char* service, const char* path,
                      const char* interface, const char* method, GVariant* args) {
  // Lives on this stack frame; the callback fills it and sets done last.
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
    std::string error;
  } reply;
  // The call itself gives up after 30 seconds and the wait below allows 40, so a timeout normally
  // arrives as an error reply.
  g_dbus_connection_call(
      bus, service, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 30000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Reply*>(data);
        GError* error = nullptr;
        out->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (out->value == nullptr) {
          out->error = error->message;
          g_error_free(error);
        }
        out->done = true;
      },
      &reply);
  iterateUntil([&] { return reply.done; }, std::chrono::seconds(40));
  // value is null both after an error reply and when the wait ran out; done tells the two apart.
  if (reply.value == nullptr) {
    throw std::runtime_error(std::string(method) + " failed: " +
                             (reply.done ? reply.error : std::string("no answer")));
  }
  return reply.value;
}

}  // namespace

StandInWatcher::StandInWatcher(const std::string& busAddress) : bus_(connect(busAddress)) {
  // Parsed once and shared by every watcher; interfaces[0] is the single interface in kWatcherXml.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection* bus, const char* sender, const char*, const char*, const char* method,
         GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
        auto* watcher = static_cast<StandInWatcher*>(self);
        // Only item registration is recorded; RegisterStatusNotifierHost gets the same empty reply
        // and changes nothing.
        if (std::string(method) == "RegisterStatusNotifierItem") {
          const char* service = nullptr;
          g_variant_get(args, "(&s)", &service);
          // An item may register with its object path instead of a service name; then the caller's
          // unique bus name is what a client must call, so that is recorded. For example,
          // "/StatusNotifierItem" sent from ":1.7" records ":1.7".
          std::string name = service[0] == '/' ? std::string(sender) : std::string(service);
          watcher->registered_.push_back(name);
          g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher",
                                        "org.kde.StatusNotifierWatcher",
                                        "StatusNotifierItemRegistered",
                                        g_variant_new("(s)", name.c_str()), nullptr);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      [](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
         gpointer self) -> GVariant* {
        auto* watcher = static_cast<StandInWatcher*>(self);
        std::string name(property);
        // Fixed answers: a host is always reported registered, and the protocol version is 0.
        if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (name == "ProtocolVersion") return g_variant_new_int32(0);
        // Any other property, in practice RegisteredStatusNotifierItems, gets the recorded names
        // as an array of strings in registration order.
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
        for (auto& item : watcher->registered_) g_variant_builder_add(&items, "s", item.c_str());
        return g_variant_builder_end(&items);
      },
      nullptr,
      {}};
  // this is the handlers' user data, so the registration must not outlive the watcher; the
  // destructor removes it first.
  objectId_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0],
                                                &vtable, this, nullptr, nullptr);
  // The acquired callback is the only place that sets owned_, and it runs only while the main
  // context is iterated, as the wait below does.
  nameId_ = g_bus_own_name_on_connection(
      bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer self) { static_cast<StandInWatcher*>(self)->owned_ = true; },
      nullptr, this, nullptr);
  if (!iterateUntil([&] { return owned_; }, std::chrono::seconds(30))) {
    throw std::runtime_error("the watcher got no name");
  }
}

StandInWatcher::~StandInWatcher() {
  // The name and the object go first, so no handler reaches this watcher after it is gone. The
  // flush sends queued outgoing messages before the connection closes.
  g_bus_unown_name(nameId_);
  g_dbus_connection_unregister_object(bus_, objectId_);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

std::string StandInWatcher::waitForItem(std::chrono::milliseconds timeout) {
  // A timeout is not an error here; the empty string says that no item came.
  iterateUntil([&] { return !registered_.empty(); }, timeout);
  return registered_.empty() ? std::string() : registered_.front();
}

TrayClient::TrayClient(const std::string& busAddress, std::string service)
    : bus_(connect(busAddress)), service_(std::move(service)) {
  // A null sender matches the signal from any connection, not only service_; each signal only
  // increments the counter.
  signalId_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, "org.kde.StatusNotifierItem", "NewToolTip", "/StatusNotifierItem", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
         gpointer self) { ++static_cast<TrayClient*>(self)->tooltipChanges_; },
      this, nullptr);
}

TrayClient::~TrayClient() {
  g_dbus_connection_signal_unsubscribe(bus_, signalId_);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

GVariant* TrayClient::call(const char* path, const char* interface, const char* method,
                           GVariant* args) {
  return callAndWait(bus_, service_.c_str(), path, interface, method, args);
}

GVariant* TrayClient::property(const std::string& name) {
  // Properties.Get answers (v). The inner value is unwrapped and returned with its own reference,
  // which the caller drops.
  GVariant* reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()));
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::string TrayClient::stringProperty(const std::string& name) {
  GVariant* value = property(name);
  std::string text;
  // Values that are not strings come back in GVariant's text form without type annotations, so an
  // int32 of 5 reads "5".
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
    text = g_variant_get_string(value, nullptr);
  } else {
    gchar* printed = g_variant_print(value, FALSE);
    text = printed;
    g_free(printed);
  }
  g_variant_unref(value);
  return text;
}

std::string TrayClient::tooltip() {
  GVariant* value = property("ToolTip");
  const char* title = nullptr;
  // The third field of the tooltip tuple is its title. &s borrows it from value, so it is copied
  // before value is dropped.
  g_variant_get_child(value, 2, "&s", &title);
  std::string text(title);
  g_variant_unref(value);
  return text;
}

void TrayClient::activate() {
  // The position arguments are sent as 0, 0.
  g_variant_unref(call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                       g_variant_new("(ii)", 0, 0)));
}

void TrayClient::secondaryActivate() {
  g_variant_unref(call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "SecondaryActivate",
                       g_variant_new("(ii)", 0, 0)));
}

std::string TrayClient::menuPath() {
  GVariant* value = property("Menu");
  // Menu holds an object path, which g_variant_get_string reads as it reads plain strings.
  std::string path = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return path;
}

std::vector<TrayClient::MenuItem> TrayClient::menuItems(const std::string& path) {
  // Parent 0 is the root, depth -1 asks for the whole tree, and an empty name list asks for every
  // property.
  GVariant* layout = call(path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // (u(ia{sv}av)): the revision, then the root with its children as variants.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<MenuItem> items;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child is boxed in a variant and is itself (ia{sv}av): the id, then the properties.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_variant_get_child(child, 0, "i", &id);
    GVariant* properties = g_variant_get_child_value(child, 1);
    // Stays "" when the item has no label property.
    const char* label = "";
    g_variant_lookup(properties, "label", "&s", &label);
    items.push_back({id, label});
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  return items;
}

std::vector<std::string> TrayClient::menuLabels() {
  std::vector<std::string> labels;
  for (auto& item : menuItems(menuPath())) labels.push_back(std::move(item.label));
  return labels;
}

void TrayClient::clickMenuItem(const std::string& label) {
  std::string path = menuPath();
  std::optional<int> id;
  for (auto& item : menuItems(path)) {
    // There is no break, so with duplicate labels the last match is clicked.
    if (item.label == label) id = item.id;
  }
  if (!id) throw std::runtime_error("no menu item " + label);
  g_variant_unref(call(path.c_str(), "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", *id, "clicked", g_variant_new_int32(0), 0u)));
}

bool TrayClient::present() {
  // Asks the bus daemon rather than the item, so a vanished item gives false instead of a failed
  // call.
  GVariant* reply = callAndWait(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameHasOwner",
                                g_variant_new("(s)", service_.c_str()));
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace quillmark::testing
