/*
 * Runs a private Evolution Data Server for the test process: a temporary home with seeded sources,
 * a D-Bus session bus of its own, and service files through which that bus starts the factories on
 * demand. `PrivateEds::shared` does this once, and `start` then points this process's environment
 * at the bus, so clients opened later reach the private store. The other methods open a client by
 * source uid to add or remove items. The bus lives as long as the pipe in `keep_alive_` stays
 * open, and the exit handler closes that pipe before it deletes the home.
 */
#include "pim/test_eds.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "pim/eds.hpp"

namespace orvane::pim::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The factories as Debian installs them, under the names their clients ask the bus for.
struct Factory {
  const char* bus_name;
  const char* program;
};
// Used twice: `shared` checks that each program can be executed, and `start` writes one service
// file per entry.
constexpr Factory kFactories[] = {
    {"org.gnome.evolution.dataserver.Sources5", "/usr/libexec/evolution-source-registry"},
    {"org.gnome.evolution.dataserver.Calendar8", "/usr/libexec/evolution-calendar-factory"},
    {"org.gnome.evolution.dataserver.AddressBook10", "/usr/libexec/evolution-addressbook-factory"},
};

// `services` is the only service folder named, so the bus can start just the factories described
// there and not the desktop's own services. The open policy lets the factories own their names and
// lets clients call them.
std::string bus_config(const std::string& socket, const std::string& services) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <servicedir>" +
         services +
         "</servicedir>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Builds the key file from which the registry loads a source. For the seed `cal-old` it gives
// DisplayName=Old, Enabled=false and Parent=local-stub, then a [Calendar] group with
// BackendName=local. A kind other than "calendar" or "task-list" is written as an address book.
std::string source_file(const SeedSource& s) {
  std::string group, parent;
  if (s.kind == "calendar") {
    group = "Calendar";
    parent = s.backend == "contacts" ? "contacts-stub" : "local-stub";
  } else if (s.kind == "task-list") {
    group = "Task List";
    parent = "local-stub";
  } else {
    group = "Address Book";
    parent = "local-stub";
  }
  std::string text = "[Data Source]\nDisplayName=" + s.name + "\nEnabled=" + (s.enabled ? "true" : "false") +
                     "\nParent=" + parent + "\n\n[" + group + "]\nBackendName=" + s.backend + "\n";
  if (s.backend == "contacts") text += "\n[Contacts Backend]\nIncludeMe=false\n";
  return text;
}

// In the child: ends with this process, and writes its errors to the log named by `log`.
void die_with_parent(gpointer log) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Opened for appending, so a second attempt adds to what the first one logged. `dup2` gives
  // descriptor 2 without the close-on-exec flag, so standard error survives the exec while `fd`
  // itself closes.
  const int fd = ::open(static_cast<const char*>(log), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) ::dup2(fd, 2);
}

std::string error_text(GError* error) {
  std::string m = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return m;
}

// Makes a real connection with authentication and the bus greeting, because a socket file can
// exist before anything answers on it. On failure `why` gets the reason, so a polling caller ends
// up with the latest one.
bool bus_answers(const std::string& address, std::string* why = nullptr) {
  GError* error = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!c) {
    if (why) *why = error->message;
    g_error_free(error);
    return false;
  }
  g_dbus_connection_close_sync(c, nullptr, nullptr);
  g_object_unref(c);
  return true;
}

// Filled during the one attempt to start and kept, so later calls of `shared` can report the same
// reason.
std::string why_not_;

Ref<ECalClient> client_of(const std::string& uid, bool tasks) {
  auto registry = open_registry();
  Ref<ESource> source(e_source_registry_ref_source(registry.get(), uid.c_str()));
  if (!source) throw std::runtime_error("no source " + uid);
  return connect_calendar(source.get(), tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
}

}  // namespace

// Two calendars share the display name "Shared" and differ in uid and backend, so tests have to
// tell them apart by uid. `cal-old` is the one disabled source.
std::vector<SeedSource> default_seeds() {
  return {
      {"cal-work", "Work", "calendar"},
      {"cal-home", "Home", "calendar"},
      {"a-shared-readonly", "Shared", "calendar", "contacts"},
      {"b-shared-writable", "Shared", "calendar"},
      {"cal-old", "Old", "calendar", "local", false},
      {"tasks-main", "Tasks", "task-list"},
      {"book-friends", "Friends", "address-book"},
  };
}

PrivateEds* PrivateEds::shared(std::string* why_not) {
  // The static's initializer runs once, even with several threads calling. A failure is remembered
  // too: after a null result, later calls return null without another try.
  static PrivateEds* eds = [] () -> PrivateEds* {
    for (const auto& f : kFactories) {
      if (::access(f.program, X_OK) != 0) {
        // `eds_missing` searches this text for "not installed" to tell an absent package from a
        // failed start, so the two must change together.
        why_not_ = std::string(f.program) + " is not installed (Debian package evolution-data-server)";
        return nullptr;
      }
    }
    auto* e = new PrivateEds();
    try {
      e->start(default_seeds());
      // At exit the bus ends (its `cat` reads end of file), the factories with it, and the home goes.
      static PrivateEds* running = e;
      // `atexit` takes a plain function pointer, which a lambda with captures cannot become; hence
      // the static `running`.
      std::atexit([] {
        ::close(running->keep_alive_);
        // Gives the bus and the factories time to end before their folders are deleted.
        std::this_thread::sleep_for(300ms);
        std::error_code ec;
        fs::remove_all(running->home_, ec);
      });
      return e;
    } catch (const std::exception& ex) {
      why_not_ = std::string("the private EDS did not start: ") + ex.what();
      return nullptr;
    }
  }();
  if (why_not) *why_not = why_not_;
  return eds;
}

void PrivateEds::start(const std::vector<SeedSource>& seeds) {
  // `mkdtemp` writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/orvane-eds-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary home");
  home_ = pattern;
  const std::string config = home_ + "/config", data = home_ + "/data", cache = home_ + "/cache",
                    runtime = home_ + "/run", services = home_ + "/services";
  for (const auto& d : {config, data, cache, services}) fs::create_directories(d);
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  const std::string sources = config + "/evolution/sources";
  fs::create_directories(sources);
  // The file's base name becomes the source's uid: `cal-home.source` is later looked up as
  // "cal-home". The files must be in place before the registry is first started.
  for (const auto& s : seeds) std::ofstream(sources + "/" + s.uid + ".source") << source_file(s);
  // With these files the bus starts a factory when a client first asks for its name, so nothing
  // here launches one directly.
  for (const auto& f : kFactories) {
    std::ofstream(services + "/" + f.bus_name + ".service")
        << "[D-BUS Service]\nName=" << f.bus_name << "\nExec=" << f.program << "\n";
  }
  const std::string socket = runtime + "/bus";
  std::ofstream(home_ + "/bus.conf") << bus_config(socket, services);

  // The factories inherit the bus's environment: the private folders, and settings in memory.
  const char* path = g_getenv("PATH");
  // This is the child's whole environment, not an addition to the inherited one: a variable that
  // is not listed, such as the desktop's own bus address, does not reach the factories.
  std::vector<std::string> env = {
      "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
      "HOME=" + home_,
      "XDG_CONFIG_HOME=" + config,
      "XDG_DATA_HOME=" + data,
      "XDG_CACHE_HOME=" + cache,
      "XDG_RUNTIME_DIR=" + runtime,
      "GSETTINGS_BACKEND=memory",
  };
  // Passed on so that the factories use the same local time zone as the tests.
  if (const char* tz = g_getenv("TZ")) env.push_back(std::string("TZ=") + tz);
  std::vector<std::string> argv = {"dbus-run-session", "--config-file=" + home_ + "/bus.conf", "--", "cat"};
  // These hold pointers into the strings of `argv` and `env`, so neither vector may change from
  // here until the last spawn. The null entries mark the ends of the arrays.
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  GError* error = nullptr;
  // Not reaped by GLib: without this flag GLib starts the session through an intermediate child
  // that exits at once, and the session's parent-death signal, set in `die_with_parent`, then
  // ended it whenever that child had not exited yet when it was set (now and then a bus that
  // never came up).
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_DO_NOT_REAP_CHILD);
  const std::string log = home_ + "/bus.log";
  address_ = "unix:path=" + socket;
  // Now and then a session started beside others never opens its socket: it is ended and started
  // again, a few times, before the harness gives up.
  std::string why;
  bool up = false;
  // Each attempt polls for up to 20 seconds, so three failed ones take about a minute before the
  // error is thrown.
  for (int attempt = 0; attempt < 3 && !up; ++attempt) {
    GPid pid = 0;
    // `cat` reads the pipe that this process holds: the session ends when the process does.
    if (!g_spawn_async_with_pipes(nullptr, args.data(), envp.data(), flags, die_with_parent, const_cast<char*>(log.c_str()), &pid,
                                  &keep_alive_, nullptr, nullptr, &error)) {
      throw std::runtime_error("dbus-run-session: " + error_text(error));
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!(up = bus_answers(address_, &why)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    // The failed session is killed and reaped and its socket file removed, because the next
    // attempt uses the same path. Closing the pipe here also keeps its descriptor from being lost
    // when the next spawn overwrites `keep_alive_`.
    if (!up) {
      ::kill(pid, SIGKILL);
      ::close(keep_alive_);
      keep_alive_ = -1;
      ::waitpid(pid, nullptr, 0);
      ::unlink(socket.c_str());
    } else {
      g_spawn_close_pid(pid);
    }
  }
  if (!up) {
    std::ifstream in(log);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    throw std::runtime_error("the bus did not come up: " + why + (said.empty() ? "" : "; the session said: " + said));
  }
  // Has to come before the first use of the shared session connection below: GLib reads the
  // address when it creates that connection and then keeps it for the process.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", cache.c_str(), TRUE);
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  // The process's shared connection must not end the process when the bus goes at exit.
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) throw std::runtime_error("cannot reach the private bus: " + error_text(error));
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // Wakes the registry and every seeded backend once, so that the first test does not pay for it.
  EdsScope scope;
  auto registry = open_registry();
  for (const auto& s : seeds) {
    // Disabled sources and address books are passed over, so of the default seeds `cal-old` and
    // `book-friends` are not checked here.
    if (s.kind == "address-book" || !s.enabled) continue;
    Ref<ESource> source(e_source_registry_ref_source(registry.get(), s.uid.c_str()));
    if (!source) throw std::runtime_error("the registry did not load " + s.uid);
  }
}

void PrivateEds::add_components(const std::string& uid, const std::string& body, bool tasks) {
  EdsScope scope;
  auto client = client_of(uid, tasks);
  // `body` holds bare components without the VCALENDAR wrapper, and must end with a line break
  // because END:VCALENDAR follows it directly.
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//orvane//tests//EN\r\n" + body +
                           "END:VCALENDAR\r\n";
  ICalComponent* top = i_cal_component_new_from_string(text.c_str());
  if (!top) throw std::runtime_error("not iCalendar: " + body.substr(0, 200));
  GError* error = nullptr;
  // Time zones go in before the items, whose times may refer to them by TZID.
  for (ICalComponent* z = i_cal_component_get_first_component(top, I_CAL_VTIMEZONE_COMPONENT); z;
       z = i_cal_component_get_next_component(top, I_CAL_VTIMEZONE_COMPONENT)) {
    ICalTimezone* zone = i_cal_timezone_new();
    i_cal_timezone_set_component(zone, z);
    const bool ok = e_cal_client_add_timezone_sync(client.get(), zone, nullptr, &error);
    g_object_unref(zone);
    g_object_unref(z);
    if (!ok) throw std::runtime_error("add timezone: " + error_text(error));
  }
  GSList* items = nullptr;
  const auto kind = tasks ? I_CAL_VTODO_COMPONENT : I_CAL_VEVENT_COMPONENT;
  // Only components of the chosen kind are taken: a VTODO in `body` is passed over without an
  // error when `tasks` is false.
  for (ICalComponent* c = i_cal_component_get_first_component(top, kind); c;
       c = i_cal_component_get_next_component(top, kind)) {
    items = g_slist_prepend(items, c);
  }
  items = g_slist_reverse(items);
  GSList* uids = nullptr;
  // A body with time zones alone leaves the list null, which counts as success without a call.
  const bool ok = items == nullptr ||
                  e_cal_client_create_objects_sync(client.get(), items, E_CAL_OPERATION_FLAG_NONE, &uids, nullptr,
                                                   &error);
  g_slist_free_full(items, g_object_unref);
  g_slist_free_full(uids, g_free);
  g_object_unref(top);
  if (!ok) throw std::runtime_error("create objects: " + error_text(error));
}

void PrivateEds::clear(const std::string& uid, bool tasks) {
  EdsScope scope;
  auto client = client_of(uid, tasks);
  GSList* uids = nullptr;
  GError* error = nullptr;
  // "#t" is the query that is true for each object. The list holds whole components, from which
  // the loop below takes the ids.
  if (!e_cal_client_get_object_list_as_comps_sync(client.get(), "#t", &uids, nullptr, &error)) {
    throw std::runtime_error("list: " + error_text(error));
  }
  GSList* ids = nullptr;
  for (GSList* l = uids; l; l = l->next) {
    // The id is a separate allocation, so the components can be freed before the removal while the
    // ids are freed after it.
    ids = g_slist_prepend(ids, e_cal_component_get_id(E_CAL_COMPONENT(l->data)));
  }
  g_slist_free_full(uids, g_object_unref);
  // E_CAL_OBJ_MOD_ALL removes a recurring item as a whole series, not just one occurrence.
  const bool ok = ids == nullptr || e_cal_client_remove_objects_sync(client.get(), ids, E_CAL_OBJ_MOD_ALL,
                                                                     E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
  g_slist_free_full(ids, reinterpret_cast<GDestroyNotify>(e_cal_component_id_free));
  if (!ok) throw std::runtime_error("remove: " + error_text(error));
}

std::optional<std::string> eds_missing() {
  std::string why;
  if (PrivateEds::shared(&why)) return std::nullopt;
  // True when the reason is something other than a missing program. A start that failed then
  // counts as a test failure, while a missing package only gives the caller a reason to skip,
  // unless ORVANE_REQUIRE_EDS is set.
  const bool installed = why.find("not installed") == std::string::npos;
  if (installed || g_getenv("ORVANE_REQUIRE_EDS")) ADD_FAILURE() << why;
  return why;
}

std::string PrivateEds::add_task_list(const std::string& name) {
  EdsScope scope;
  auto registry = open_registry();
  GError* error = nullptr;
  // Without a uid of its own the source gets a generated one, so two lists with the same name stay
  // distinct.
  Ref<ESource> source(e_source_new(nullptr, nullptr, &error));
  if (!source) throw std::runtime_error("new task list: " + error_text(error));
  e_source_set_display_name(source.get(), name.c_str());
  e_source_set_parent(source.get(), "local-stub");
  // Asking for the extension creates it, and its presence is what makes the source a task list.
  e_source_backend_set_backend_name(
      static_cast<ESourceBackend*>(e_source_get_extension(source.get(), E_SOURCE_EXTENSION_TASK_LIST)), "local");
  if (!e_source_registry_commit_source_sync(registry.get(), source.get(), nullptr, &error)) {
    throw std::runtime_error("new task list: " + error_text(error));
  }
  // The calendar factory learns of the new source a moment later.
  const std::string uid = e_source_get_uid(source.get());
  // Opens a client just to see whether it works, and returns the uid once it does. Tries 0 to 199
  // are each followed by a 50 ms pause, 10 seconds in total; if try 200 fails as well, its
  // exception goes to the caller.
  for (int attempt = 0;; ++attempt) {
    try {
      client_of(uid, true);
      return uid;
    } catch (const std::exception&) {
      if (attempt >= 200) throw;
      std::this_thread::sleep_for(50ms);
    }
  }
}

}  // namespace orvane::pim::testing
