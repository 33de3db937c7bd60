// The status-bar item, the quit confirmation and the exit paths of the real executable, under a
// private X server and a private session bus on which a small fake StatusNotifierWatcher records
// the registration.
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the default main context until `done` holds or `ms` have passed.
bool pump_until(const std::function<bool()>& done, int ms = 20000) {
  // The test has no running main loop of its own: child output, exits and the fake watcher's calls
  // are handled while this function iterates the context. The condition is checked first, so one
  // that already holds returns at once, and the steady clock keeps the limit independent of
  // changes to the system time.
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// A child process whose standard output is read line by line.
struct Child {
  // Both sources added in start keep a pointer to this object, so it must stay at the same address
  // while they are active.
  GPid pid = 0;
  // The raw wait status, which exit_code decodes; it means nothing until exited is set.
  int status = -1;
  bool exited = false;
  std::vector<std::string> lines;
  std::string partial;

  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> a, e;
    // The arrays point into the caller's strings, which is enough because the spawn call is done
    // with them when it returns. Both must end with a null pointer.
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    int out = -1;
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD the child watch below could not collect the exit status.
    // G_SPAWN_SEARCH_PATH lets the X server and the bus daemon be started by bare name.
    if (!g_spawn_async_with_pipes(nullptr, a.data(), e.data(),
                                  GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr, nullptr, &pid,
                                  nullptr, &out, nullptr, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return false;
    }
    // A read with nothing to deliver then fails with EAGAIN instead of stalling the whole test.
    g_unix_set_fd_nonblocking(out, TRUE, nullptr);
    g_unix_fd_add(
        out, GIOCondition(G_IO_IN | G_IO_HUP),
        +[](int fd, GIOCondition, gpointer p) -> gboolean {
          auto* c = static_cast<Child*>(p);
          char buf[4096];
          ssize_t n = read(fd, buf, sizeof buf);
          // Zero means the child closed its end; that and real errors close the descriptor and
          // remove the source, while EAGAIN keeps waiting.
          if (n <= 0) {
            if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
            close(fd);
            return G_SOURCE_REMOVE;
          }
          c->partial.append(buf, n);
          // A read may end in the middle of a line or hold several. With "ab\ncd" in the buffer,
          // "ab" becomes a line and "cd" waits in partial for the rest.
          for (size_t nl; (nl = c->partial.find('\n')) != std::string::npos;) {
            c->lines.push_back(c->partial.substr(0, nl));
            c->partial.erase(0, nl + 1);
          }
          return G_SOURCE_CONTINUE;
        },
        this);
    g_child_watch_add(
        pid,
        +[](GPid, gint status, gpointer p) {
          auto* c = static_cast<Child*>(p);
          c->status = status;
          c->exited = true;
        },
        this);
    return true;
  }
  bool said(const std::string& line) const {
    // Whole lines are compared, so a line that merely contains the text does not count.
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  // The position of the last occurrence, or -1.
  int last(const std::string& line) const {
    // Comparing two positions tells which line came later. The -1 for a missing line sorts before
    // every real position.
    for (int i = int(lines.size()) - 1; i >= 0; --i)
      if (lines[i] == line) return i;
    return -1;
  }
  ~Child() {
    // Waits for the exit after the kill, so that the child is reaped and the watch has fired
    // before the object it points to goes away.
    if (pid && !exited) {
      kill(pid, SIGKILL);
      pump_until([this] { return exited; }, 5000);
    }
  }
};

// The fake watcher: owns org.kde.StatusNotifierWatcher and records who registered what.
struct FakeWatcher {
  GDBusConnection* bus = nullptr;
  guint owner = 0, object = 0;
  std::string service, sender;

  void start(GDBusConnection* connection) {
    bus = connection;
    static const char* xml = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
      <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
      <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      <property name="ProtocolVersion" type="i" access="read"/>
    </interface></node>)xml";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* invocation, gpointer p) {
          auto* w = static_cast<FakeWatcher*>(p);
          if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* s = nullptr;
            g_variant_get(params, "(&s)", &s);
            // "&s" borrows the text from params, so it is copied here; the cases later use it as
            // the bus name to call the item on.
            w->service = s;
            w->sender = sender;
          }
          // Both declared methods return nothing, so one empty reply serves them; a host
          // registration is answered but not recorded.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
            gpointer) -> GVariant* {
          if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
          // The other declared property is IsStatusNotifierHostRegistered: the application is told
          // that a host is there to show its item.
          return g_variant_new_boolean(TRUE);
        },
        nullptr,
        {}};
    // The object is registered before the name is requested, so a client that reacts to the name
    // appearing finds the object in place.
    object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                               nullptr, nullptr);
    g_dbus_node_info_unref(node);
    owner = g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                         nullptr, nullptr, nullptr);
  }
  ~FakeWatcher() {
    // An id of 0 means start never got that far. A watcher is local to a test body, so this runs
    // before TearDown releases the bus connection.
    if (owner) g_bus_unown_name(owner);
    if (object) g_dbus_connection_unregister_object(bus, object);
  }
};

// Each case gets its own X server, bus daemon and home directory, so it neither touches the user's
// session nor sees another case's state.
class ChromeProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* xvfb = g_find_program_in_path("Xvfb");
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    bool tools = xvfb && daemon;
    g_free(xvfb);
    g_free(daemon);
    // A skip here still runs TearDown, which is why that checks for a null bus_ and an empty
    // home_.
    if (!tools) GTEST_SKIP() << "Xvfb and dbus-daemon are needed";
    home_ = g_dir_make_tmp("orvane-tray-XXXXXX", nullptr);
    // With -displayfd 1 the server picks a free display and prints its number on stdout once it is
    // ready: a line "5" becomes ":5" below.
    ASSERT_TRUE(x_.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"}, host_env()));
    ASSERT_TRUE(pump_until([this] { return !x_.lines.empty(); }, 20000)) << "Xvfb did not start";
    display_ = ":" + x_.lines[0];
    // --nofork keeps the daemon in the process that was started, so the Child destructor kills the
    // right one. Its address is the first line printed.
    ASSERT_TRUE(bus_daemon_.start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, host_env()));
    ASSERT_TRUE(pump_until([this] { return !bus_daemon_.lines.empty(); }, 20000)) << "dbus-daemon did not start";
    address_ = bus_daemon_.lines[0];
    GError* error = nullptr;
    bus_ = g_dbus_connection_new_for_address_sync(address_.c_str(),
                                                  GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                  nullptr, nullptr, &error);
    ASSERT_TRUE(bus_) << error->message;
  }
  void TearDown() override {
    if (bus_) g_object_unref(bus_);
    if (!home_.empty()) {
      std::string rm = "rm -rf '" + home_ + "'";
      (void)std::system(rm.c_str());
    }
  }

  static std::vector<std::string> host_env() {
    std::vector<std::string> env;
    for (gchar **e = g_get_environ(), **i = e; *i; ++i) env.emplace_back(*i);
    return env;
  }

  bool start_app(const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (const auto& e : host_env()) {
      // The host's display, bus and XDG directories are left out, so that the private values added
      // below are the sole entries under their names.
      if (e.starts_with("DISPLAY=") || e.starts_with("DBUS_SESSION_BUS_ADDRESS=") || e.starts_with("XDG_")) continue;
      env.push_back(e);
    }
    env.push_back("DISPLAY=" + display_);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    env.push_back("XDG_CONFIG_HOME=" + home_ + "/config");
    env.push_back("XDG_DATA_HOME=" + home_ + "/data");
    env.push_back("XDG_CACHE_HOME=" + home_ + "/cache");
    // The personal-data questions a first launch asks are answered already: they would hold the
    // keyboard these cases press keys on.
    const std::string data = home_ + "/data/" ORVANE_BUNDLE_ID;
    // The file has to be in place before the application starts.
    g_mkdir_with_parents(data.c_str(), 0700);
    const char* answered = R"({"calendar":"denied","contacts":"denied","reminders":"denied"})";
    g_file_set_contents((data + "/privacy-consent.json").c_str(), answered, -1, nullptr);
    // The quit confirmation's lines on stdout, which the accelerator case waits for, appear only
    // with this set to 1.
    env.push_back("ORVANE_REPORT_WINDOWS=1");
    env.push_back("ORVANE_REPORT_READY=1");
    std::vector<std::string> argv = {ORVANE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return app_.start(argv, env);
  }

  GVariant* call(const std::string& service, const char* path, const char* iface, const char* method,
                 GVariant* params) {
    GError* error = nullptr;
    // The call blocks for up to 5 seconds without running the default main context, so child
    // output is picked up at the next pump_until. The caller owns the reply; a failure is recorded
    // and gives null, which callers must check.
    GVariant* r = g_dbus_connection_call_sync(bus_, service.c_str(), path, iface, method, params, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    EXPECT_TRUE(r) << method << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    return r;
  }

  // Death by a signal gives -1, so a 0 after SIGTERM shows that the application ended by itself.
  int exit_code() const { return WIFEXITED(app_.status) ? WEXITSTATUS(app_.status) : -1; }

  std::string home_, display_, address_;
  // Members are destroyed in reverse order, so the application goes before the bus daemon and the
  // X server it is connected to.
  Child x_, bus_daemon_, app_;
  GDBusConnection* bus_ = nullptr;
};

// Walks through the tray item as a desktop would: registration, reading the menu over D-Bus, a
// click, and then the quit entry, each checked by the application's output or exit.
TEST_F(ChromeProcessTest, RegistersTheItemWhoseClickShowsTheHiddenMainWindowAndWhoseQuitExitsWithZero) {
  FakeWatcher watcher;
  watcher.start(bus_);
  ASSERT_TRUE(start_app({"--autostart-hidden"}));
  ASSERT_TRUE(pump_until([&] { return !watcher.service.empty() && app_.said("orvane: window main hidden"); }))
      << "no registration or the main window was not hidden";
  ASSERT_FALSE(app_.exited);

  // The item's menu: "열기", then "종료", nothing else.
  GVariant* menu = call(watcher.service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
  ASSERT_TRUE(menu);
  GVariant* menu_path = nullptr;
  // Properties.Get wraps its value in a variant; inside is the object path of the menu, which the
  // following calls are sent to.
  g_variant_get(menu, "(v)", &menu_path);
  std::string path = g_variant_get_string(menu_path, nullptr);
  g_variant_unref(menu_path);
  g_variant_unref(menu);
  GVariant* layout = call(watcher.service, path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_TRUE(layout);
  std::vector<std::pair<int, std::string>> entries;
  {
    // The reply holds a revision and the root item. An item is its id, its properties and its
    // children, hence index 1 for the root here and index 2 for its children.
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* entry = g_variant_get_variant(boxed);
      gint32 id = 0;
      GVariant* props = nullptr;
      g_variant_get_child(entry, 0, "i", &id);
      props = g_variant_get_child_value(entry, 1);
      const gchar* label = "";
      // The label is borrowed from props, so it is copied into entries before props is released;
      // an entry without one keeps the empty text.
      g_variant_lookup(props, "label", "&s", &label);
      entries.emplace_back(id, label);
      g_variant_unref(props);
      g_variant_unref(entry);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
  }
  g_variant_unref(layout);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].second, "열기");
  EXPECT_EQ(entries[1].second, "종료");

  // A left click (Activate) shows the main window.
  int hidden_at = app_.last("orvane: window main hidden");
  if (GVariant* r = call(watcher.service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                         g_variant_new("(ii)", 0, 0))) {
    g_variant_unref(r);
  }
  EXPECT_TRUE(pump_until([&] { return app_.last("orvane: window main shown") > hidden_at; }, 10000));

  // "종료" exits at once with 0.
  if (GVariant* r = call(watcher.service, path.c_str(), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", entries[1].first, "clicked", g_variant_new_string(""), 0u))) {
    g_variant_unref(r);
  }
  ASSERT_TRUE(pump_until([&] { return app_.exited; }, 15000)) << "still running after 종료";
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(ChromeProcessTest, StartsWithoutATrayHostRegistersWhenOneAppearsAndSigtermExitsWithZero) {
  ASSERT_TRUE(start_app({}));
  // The bus has no watcher yet at this point, so reaching this line shows that start-up does not
  // depend on one.
  ASSERT_TRUE(pump_until([&] { return app_.said("orvane: page ready in window main"); })) << "did not start";
  EXPECT_FALSE(app_.exited);
  FakeWatcher watcher;
  watcher.start(bus_);
  ASSERT_TRUE(pump_until([&] { return !watcher.service.empty(); }, 10000)) << "not registered with a late watcher";
  // No confirmation is expected here: the signal goes straight to quitting.
  kill(app_.pid, SIGTERM);
  ASSERT_TRUE(pump_until([&] { return app_.exited; }, 15000));
  EXPECT_EQ(exit_code(), 0);
}

// Presses a key chord on the test's X display with the pointer at (x, y).
void press(const std::string& display, int x, int y, std::vector<std::string> keys) {
  std::vector<std::string> argv = {ORVANE_XKEY, std::to_string(x), std::to_string(y)};
  argv.insert(argv.end(), keys.begin(), keys.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  // The helper gets DISPLAY and nothing else, so its keys go to the private server and not to the
  // user's own.
  std::string env_display = "DISPLAY=" + display;
  char* env[] = {env_display.data(), nullptr};
  gint status = -1;
  GError* error = nullptr;
  // A failed assertion leaves this function but not the calling case, which then fails at its next
  // wait for the expected line.
  ASSERT_TRUE(
      g_spawn_sync(nullptr, a.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr, &status, &error))
      << error->message;
  ASSERT_EQ(status, 0);
}

TEST_F(ChromeProcessTest, QuitAcceleratorAsksFirstCancelKeepsRunningAndConfirmExitsWithZero) {
  ASSERT_TRUE(start_app({}));
  ASSERT_TRUE(pump_until([&] { return app_.said("orvane: page ready in window main"); })) << "did not start";
  // The main window sits at the top-left corner of the bare X server; the dialog is centred.
  press(display_, 200, 200, {"Control_L", "q"});
  ASSERT_TRUE(pump_until([&] { return app_.said("orvane: quit confirmation shown: Quit ORVANE"); }, 10000));
  g_usleep(300 * 1000);  // mapped and focused
  // The screen is 1280x900, so (640, 450) is its centre, where the dialog is. With no window
  // manager to assign the focus, the pointer's place decides which window gets the keys.
  press(display_, 640, 450, {"Escape"});
  ASSERT_TRUE(pump_until([&] { return app_.said("orvane: quit confirmation cancelled"); }, 10000));
  // The condition never holds, so this spends the full 500 ms handling events; a plain sleep would
  // leave exited unchanged even if the application had ended.
  pump_until([] { return false; }, 500);
  EXPECT_FALSE(app_.exited) << "cancel ended the application";

  press(display_, 200, 200, {"Control_L", "q"});
  // Both lines are already there from the first round, so said() would pass at once. Their order
  // tells the rounds apart: "shown" must now come after the last "cancelled".
  ASSERT_TRUE(pump_until(
      [&] {
        return app_.last("orvane: quit confirmation shown: Quit ORVANE") >
               app_.last("orvane: quit confirmation cancelled");
      },
      10000));
  g_usleep(300 * 1000);
  press(display_, 640, 450, {"Return"});
  ASSERT_TRUE(pump_until([&] { return app_.exited; }, 15000)) << "still running after confirming";
  EXPECT_TRUE(app_.said("orvane: quit confirmation confirmed"));
  EXPECT_EQ(exit_code(), 0);
}

}  // namespace
