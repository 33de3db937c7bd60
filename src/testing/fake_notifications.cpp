/*
 * Answers desktop notification calls over D-Bus inside the process that uses it. shared() starts a
 * private dbus-daemon, points the environment at it and runs start_server; serve() runs
 * start_server on a bus that already exists. start_server gives the connection a thread, exports
 * the interface, takes the bus name and then runs a main loop that delivers calls to on_call.
 * on_call runs on that thread and the public methods on the caller's, so the notices and the
 * refusal in Impl are touched only under its mutex.
 */
#include "testing/fake_notifications.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <thread>

#include "lib/child.hpp"

namespace orvane::testing_support {

namespace {

// GDBus checks incoming calls against this description before on_call sees them, so the argument
// types of Notify must stay in step with the format string used there. The two signals are
// declared, but nothing here emits them.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

// State shared by the server thread and the test's threads. on_notice is set before the server
// thread starts and is not changed afterwards; daemon is filled only by shared().
struct FakeNotifications::Impl {
  mutable std::mutex mutex;
  std::vector<Notice> notices;
  std::optional<std::string> refusal;
  // Starts at 1 because the notification protocol rules out 0 as an id.
  unsigned next_id = 1;
  std::function<void(const FakeNotifications::Notice&)> on_notice;
  std::unique_ptr<PipedChild> daemon;
  std::thread thread;
  GMainLoop* loop = nullptr;
};

namespace {

// Runs on the server thread's main loop, one call at a time. Each branch has to answer the
// invocation exactly once, or the caller would wait until its own timeout.
void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* impl = static_cast<FakeNotifications::Impl*>(data);
  const std::string name = method;
  if (name == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The & formats lend pointers into params, which the Notice copies into strings. The iterator
    // and the @ value are owned here and have to be released below.
    g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
    FakeNotifications::Notice n{app, icon, summary, body, {}, timeout};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    // Held while on_notice runs as well, so that callback must not call notices(), clear() or
    // refuse() on this server: the mutex is not recursive.
    std::lock_guard lock(impl->mutex);
    // A refused call is neither recorded nor passed to on_notice, and it uses up no id.
    if (impl->refusal) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 impl->refusal->c_str());
      return;
    }
    if (impl->on_notice) impl->on_notice(n);
    impl->notices.push_back(std::move(n));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", impl->next_id++));
  } else if (name == "GetCapabilities") {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "orvane", "1", "1.2"));
  } else {
    // CloseNotification ends here: a null value answers with an empty tuple, which fits a method
    // without out arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// No property handlers, since the interface declares no properties.
const GDBusInterfaceVTable kVTable = {on_call, nullptr, nullptr, {}};

}  // namespace

// Serves the interface on the bus at `address` from a thread of its own (detached: it ends with
// the process). Answers "" once the name is owned, else the reason.
std::string start_server(FakeNotifications::Impl& impl, const std::string& address) {
  // Carries the outcome out of the thread: get() below blocks until the thread has either failed
  // or taken the name.
  std::promise<std::string> started;
  auto ready = started.get_future();
  impl.thread = std::thread([&impl, address, &started] {
    GMainContext* context = g_main_context_new();
    // GDBus delivers calls to the context that is the thread's default at registration, so this
    // push has to come first. Otherwise they would go to the global context, which this thread
    // does not run.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    // The message bus flag makes GLib send the Hello that a bus demands before any other call.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(kInterface, &error) : nullptr;
    if (node) {
      // Registered before the name is requested, so a client that sees the name can already call
      // the object.
      g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &kVTable, &impl,
                                        nullptr, &error);
    }
    guint32 reply = 0;
    if (!error) {
      // DO_NOT_QUEUE: another server of the name is a failure, not a wait.
      GVariant* owned = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          -1, nullptr, &error);
      if (owned) {
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
      }
    }
    // Reply 1 means this connection became the primary owner. A name already taken gives another
    // reply without a GError, hence the separate text.
    if (error || reply != 1) {
      started.set_value(error ? error->message : "org.freedesktop.Notifications is owned by another server");
      g_clear_error(&error);
      return;
    }
    impl.loop = g_main_loop_new(context, FALSE);
    started.set_value("");
    g_main_loop_run(impl.loop);
  });
  std::string why = ready.get();
  impl.thread.detach();
  return why;
}

FakeNotifications* FakeNotifications::shared() {
  // Runs once per process. A failed start stores null, so later calls return null too, with no new
  // attempt and no further test failure.
  static FakeNotifications* server = [] () -> FakeNotifications* {
    auto* s = new FakeNotifications();
    s->impl_ = std::make_shared<Impl>();
    Impl& impl = *s->impl_;
    try {
      impl.daemon = std::make_unique<PipedChild>(spawn_piped({.argv = {"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                 .env = changed_environment({})}));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "dbus-daemon: " << e.what();
      return nullptr;
    }
    std::string address;
    char c;
    // Reads byte by byte up to the newline, waiting up to 10 seconds for each byte, because the
    // daemon keeps its output open and an end of file would not come.
    pollfd p{impl.daemon->out, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(impl.daemon->out, &c, 1) == 1 && c != '\n') address += c;
    if (address.empty()) {
      ADD_FAILURE() << "dbus-daemon gave no address";
      return nullptr;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    const std::string why = start_server(impl, address);
    if (!why.empty()) {
      ADD_FAILURE() << "notification server: " << why;
      return nullptr;
    }
    // The bus and the server end with the process.
    return s;
  }();
  return server;
}

// Unlike shared(), this starts no daemon and leaves the environment alone. on_notice is stored
// before the thread starts, so the first call already finds it.
std::unique_ptr<FakeNotifications> FakeNotifications::serve(const std::string& address,
                                                             std::function<void(const Notice&)> on_notice) {
  std::unique_ptr<FakeNotifications> s(new FakeNotifications());
  s->impl_ = std::make_shared<Impl>();
  s->impl_->on_notice = std::move(on_notice);
  const std::string why = start_server(*s->impl_, address);
  if (!why.empty()) throw std::runtime_error(why);
  return s;
}

std::vector<FakeNotifications::Notice> FakeNotifications::notices() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->notices;
}

void FakeNotifications::clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->notices.clear();
}

void FakeNotifications::refuse(std::optional<std::string> message) {
  std::lock_guard lock(impl_->mutex);
  impl_->refusal = std::move(message);
}

}  // namespace orvane::testing_support
