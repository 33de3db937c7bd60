/*
 * Puts an item with a two-entry menu into the desktop's status bar by exporting two objects on the
 * session D-Bus, one describing the item and one its menu. start_tray stores the caller's actions,
 * exports both objects, then requests a bus name and waits for a watcher, to which on_watcher
 * announces that name. A click comes back as a method call on one of the objects, is answered, and
 * runs the stored action from an idle callback. The D-Bus callbacks get no user data; they reach
 * the actions and the bus name through the single record behind tray().
 */
#include "lib/shell/tray.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace orvane::shell {

namespace {

// Fixed by the protocol: registration sends a bus name without a path, and the watcher then looks
// for the item here.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// Serves in on_watcher both as the bus name to call and as the interface of the method.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Menu entry ids of the item's menu (0 is the root).
constexpr gint32 kShowId = 1;
// A host gets these ids from GetLayout and sends them back with Event. Another entry needs its id
// in known_entry, entry_layout and menu_event, and its own label in entry_properties, which gives
// the label of this one to every id other than 0 and kShowId.
constexpr gint32 kQuitId = 2;

// GDBus checks incoming calls against this description, so item_method sees declared methods with
// arguments of the declared types. A property's type here must match what item_property builds for
// it.
constexpr const char* kItemXml = R"xml(<node>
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
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The "out" signatures must agree with the tuples menu_method returns, since GDBus checks a
// reply's type against them. A change to either side needs the same change on the other.
constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  </interface>
</node>)xml";

// The bus name is kept because on_watcher needs it each time a watcher appears, long after
// start_tray has returned. The connection reference is held for the rest of the process.
struct Tray {
  TrayActions actions;
  std::string bus_name;
  GDBusConnection* bus = nullptr;
};

// Built on the first call and kept until exit, so an idle callback that runs late still finds it.
Tray* tray() {
  static Tray t;
  return &t;
}

// The menu has no separators and no accelerators: "열기", then "종료".
GVariant* entry_properties(gint32 id) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // The root has no label; "children-display" tells the host that it holds a submenu.
  if (id == 0) {
    g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(id == kShowId ? "열기" : "종료"));
    g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  // The result is a floating reference: the caller either packs it into another value, which takes
  // it over, or sinks and releases it, as GetProperty does.
  return g_variant_builder_end(&props);
}

// Recursion ends after one level, because children are built with with_children false.
// entry_layout(0, true) gives the root holding entries 1 and 2, while entry_layout(1, true) gives
// entry 1 with an empty child list.
GVariant* entry_layout(gint32 id, bool with_children) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0 && with_children) {
    for (gint32 child : {kShowId, kQuitId}) g_variant_builder_add(&children, "v", entry_layout(child, false));
  }
  // "@a{sv}" takes a finished value, whereas plain "av" takes the builder itself, which
  // g_variant_new ends and clears.
  return g_variant_new("(i@a{sv}av)", id, entry_properties(id), &children);
}

// Checked before entry_properties is asked on a host's behalf, since that function answers for any
// number.
bool known_entry(gint32 id) { return id == 0 || id == kShowId || id == kQuitId; }

// Hosts also report events such as hovering or opening, which are dropped here. An unknown id
// matches neither test below and does nothing.
void menu_event(gint32 id, const char* event) {
  if (g_strcmp0(event, "clicked") != 0) return;
  // Later, from the main loop: the method call is answered first.
  auto run = [](gpointer p) -> gboolean {
    // The id travels inside the pointer itself, so there is nothing to allocate or free.
    gint32 which = GPOINTER_TO_INT(p);
    // Each action is tested first because calling an empty std::function throws.
    if (which == kShowId && tray()->actions.show) tray()->actions.show();
    if (which == kQuitId && tray()->actions.quit) tray()->actions.quit();
    return G_SOURCE_REMOVE;
  };
  g_idle_add(run, GINT_TO_POINTER(id));
}

void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                 GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Activate") == 0) {
    // Deferred like the menu's clicks, so the host has its answer before the action runs and does
    // not wait for it.
    g_idle_add(
        [](gpointer) -> gboolean {
          if (tray()->actions.show) tray()->actions.show();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  // ContextMenu, SecondaryActivate and Scroll do nothing; the host opens the menu itself.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                        gpointer) {
  std::string p = name;
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(ORVANE_PRODUCT_NAME);
  if (p == "Title") return g_variant_new_string("");
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconName") return g_variant_new_string("");
  // An empty array has no element to take its type from, so the type is given explicitly.
  if (p == "IconPixmap") return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  if (p == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), "", "");
  }
  // FALSE tells the host that the item does something when activated, rather than only opening its
  // menu.
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // Leads the host from the item to the second exported object.
  if (p == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

// Every path must answer the invocation exactly once, hence the returns straight after the early
// errors. The parameters are borrowed, and strings read with "&s" point into them, so they must
// not be kept beyond the call.
void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                 GDBusMethodInvocation* invocation, gpointer) {
  std::string m = method;
  if (m == "GetLayout") {
    gint32 parent = 0, depth = -1;
    g_variant_get_child(params, 0, "i", &parent);
    g_variant_get_child(params, 1, "i", &depth);
    if (!known_entry(parent)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "unknown id");
      return;
    }
    // The revision stays 1 because the layout never changes. The tree is one level deep, so any
    // depth but 0 (-1 for unlimited, or 1) gives the same full answer; depth 0 gives the entry
    // without children.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", 1u, entry_layout(parent, depth != 0)));
  } else if (m == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get_child(params, 0, "ai", &ids);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id;
    while (g_variant_iter_next(ids, "i", &id)) {
      // Unknown ids are left out of the answer without an error. The requested property names are
      // not consulted: each known entry comes with all its properties.
      if (known_entry(id)) g_variant_builder_add(&out, "(i@a{sv})", id, entry_properties(id));
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
  } else if (m == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    GVariant* props = known_entry(id) ? entry_properties(id) : nullptr;
    GVariant* value = props ? g_variant_lookup_value(props, name, nullptr) : nullptr;
    // The dictionary is still floating, so it is sunk before being released. The value found in it
    // has its own reference and outlives it.
    if (props) g_variant_unref(g_variant_ref_sink(props));
    if (!value) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "unknown property");
      return;
    }
    // The reply takes a reference of its own, so the one from the lookup is released afterwards.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (m == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get_child(params, 0, "i", &id);
    g_variant_get_child(params, 1, "&s", &event);
    // This only queues the action, so the answer below goes out first.
    menu_event(id, event);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (m == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get_child(params, 0, "a(isvu)", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id;
    const gchar* event;
    GVariant* data;
    guint32 time;
    // Each round hands out a new reference to the event's data, released at the end of the round.
    // With ids 1 and 7, entry 1 is queued and 7 is returned in the error list, without stopping
    // the loop.
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &data, &time)) {
      if (known_entry(id)) {
        menu_event(id, event);
      } else {
        g_variant_builder_add(&errors, "i", id);
      }
      g_variant_unref(data);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
  } else if (m == "AboutToShow") {
    // The entries are constant, so the host never has to fetch the layout again before showing
    // them.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (m == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "unknown method");
  }
}

GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                        gpointer) {
  std::string p = name;
  if (p == "Version") return g_variant_new_uint32(3);
  if (p == "TextDirection") return g_variant_new_string("ltr");
  if (p == "Status") return g_variant_new_string("normal");
  if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

// Registers the item with a watcher that has just appeared (again).
void on_watcher(GDBusConnection* bus, const gchar*, const gchar*, gpointer) {
  // Asynchronous, so a slow watcher does not block the main loop; -1 means the default timeout.
  g_dbus_connection_call(
      bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", tray()->bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        // Either a reply or an error comes back, never both. A refusal is only logged, and the
        // next attempt comes when a watcher appears again.
        GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (r) g_variant_unref(r);
        if (error) {
          std::fprintf(stderr, "orvane: status-bar item not registered: %s\n", error->message);
          g_error_free(error);
        }
      },
      nullptr);
}

bool export_object(GDBusConnection* bus, const char* xml, const char* path, const GDBusInterfaceVTable* vtable) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, &error);
  if (!node) {
    std::fprintf(stderr, "orvane: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  // Index 0 is enough because each description holds a single interface.
  guint id = g_dbus_connection_register_object(bus, path, node->interfaces[0], vtable, nullptr, nullptr, &error);
  // The registration keeps its own reference to the interface, so the parsed tree can go before
  // the result is checked.
  g_dbus_node_info_unref(node);
  if (id == 0) {
    std::fprintf(stderr, "orvane: status-bar item not exported: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace

// Returns false without a session bus or when an object can't be exported. True means that the
// objects are exported and the name requested, not that an item is visible: registration happens
// later, from the main loop.
bool start_tray(TrayActions actions) {
  Tray* t = tray();
  // Stored before anything is exported, so the first incoming call already finds the actions.
  t->actions = std::move(actions);
  GError* error = nullptr;
  t->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!t->bus) {
    std::fprintf(stderr, "orvane: no session bus, running without the status-bar item: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  static const GDBusInterfaceVTable item_vtable = {item_method, item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable = {menu_method, menu_property, nullptr, {}};
  // Both objects are exported before a watcher hears of the item, so a host that reads it at once
  // finds the item and its menu.
  if (!export_object(t->bus, kItemXml, kItemPath, &item_vtable) ||
      !export_object(t->bus, kMenuXml, kMenuPath, &menu_vtable)) {
    return false;
  }
  // The process id keeps two running instances apart: process 4321 asks for
  // "org.kde.StatusNotifierItem-4321-1".
  t->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  // Requested before the watch begins: messages on one connection keep their order, so the bus
  // sees this request ahead of the registration that names it.
  g_bus_own_name_on_connection(t->bus, t->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                               nullptr);
  // Registered now when a watcher runs, or as soon as one starts; without one there is no item.
  g_bus_watch_name_on_connection(t->bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher, nullptr, nullptr,
                                 nullptr);
  return true;
}

}  // namespace orvane::shell
