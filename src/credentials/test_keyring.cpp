/*
 * Runs a D-Bus bus and, if asked, a gnome-keyring-daemon of its own under a temporary home, so
 * that tests use neither the user's bus nor the user's keyring. PrivateKeyring starts the bus,
 * reads its address, starts the daemon, waits for its default collection, and only then points
 * this process at the bus. `stop` undoes this in reverse and also cleans up a start that failed
 * halfway. SuiteKeyring holds one such keyring, or the reason there is none, which `missing`
 * reports to the tests.
 */
#include "credentials/test_keyring.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane::credentials::testing {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// Applies separately to the wait for the bus address and to the wait for the keyring.
constexpr auto kReadyWithin = 10s;

// A bus like the session's, but with no service directories: nothing is started on demand.
std::string bus_config(const std::string& socket_dir) {
  // With `unix:dir=` the bus picks its own socket name inside the directory, so the address is
  // known only once the daemon prints it.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:dir=" +
         socket_dir +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Mode 0700 keeps other users out. A directory that already exists is an error too.
void make_private_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + path);
}

// Runs in the child between fork and exec: the child gets SIGTERM when the test process ends.
void die_with_parent(gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

// Starts `argv` with exactly the environment `env`, its stderr (and, without `out`, its stdout)
// going nowhere; `in` and `out` receive pipes to its stdin and from its stdout when given.
GPid spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* in, int* out) {
  // Both arrays only point into `argv` and `env`, and each needs a closing null pointer, as exec
  // expects.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status to the waitpid calls in `exited` and
  // `stop_process`. The search uses this process's PATH, not the one in `env`.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDERR_TO_DEV_NULL | (out ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL));
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, args.data(), envp.data(), flags, die_with_parent, nullptr, &pid, in, out,
                                nullptr, &error)) {
    const std::string message = argv[0] + ": " + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  return pid;
}

// The first line `fd` gives within the time limit (without its line break).
std::string read_line(int fd) {
  std::string line;
  const auto deadline = Clock::now() + kReadyWithin;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop check the deadline again while the pipe stays
    // silent; an interrupted poll is retried as well.
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    // One byte at a time, so nothing after the line break is consumed. End of file, as when the
    // daemon exits early, ends the wait at once, and a partial line is dropped.
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  throw std::runtime_error("dbus-daemon did not say its address");
}

bool exited(GPid pid) {
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs.
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

void stop_process(GPid& pid) {
  // Zero marks a process that was not started or is already stopped. It must not reach kill, where
  // pid 0 means the caller's whole process group.
  if (pid == 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  g_spawn_close_pid(pid);
  pid = 0;
}

// Whether the keyring daemon on the bus answers for its default collection.
bool default_collection_ready(GDBusConnection* bus) {
  GError* error = nullptr;
  // While no daemon owns the name yet, the call fails and counts as not ready. The limit of 1000
  // ms keeps a silent daemon from blocking the caller's loop.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
      g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return false;
  }
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // The Secret Service answers "/" when the alias has no collection. `path` points into `reply`,
  // so it is compared before the reply is released.
  const bool ready = std::string(path) != "/";
  g_variant_unref(reply);
  return ready;
}

}  // namespace

bool PrivateKeyring::installed(const char* program) {
  gchar* path = g_find_program_in_path(program);
  g_free(path);
  return path != nullptr;
}

PrivateKeyring::PrivateKeyring(bool with_daemon) {
  const std::string home = home_.path();
  const std::string runtime = home + "/run";
  make_private_dir(runtime);
  // The temporary stream closes at the end of this statement, so the file is complete before
  // dbus-daemon reads it.
  std::ofstream(home + "/bus.conf") << bus_config(runtime);
  const char* path = g_getenv("PATH");
  const std::vector<std::string> env = {
      "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
      "HOME=" + home,
      "XDG_DATA_HOME=" + home + "/data",
      "XDG_CONFIG_HOME=" + home + "/config",
      "XDG_CACHE_HOME=" + home + "/cache",
      "XDG_RUNTIME_DIR=" + runtime,
  };
  // A constructor that throws gets no destructor call, so the handler at the end has to stop
  // whatever was already started.
  try {
    int out = -1;
    // `--print-address=1` writes the address to stdout, the pipe behind `out`.
    bus_ = spawn({"dbus-daemon", "--config-file=" + home + "/bus.conf", "--nofork", "--print-address=1"}, env, nullptr,
                 &out);
    try {
      address_ = read_line(out);
    } catch (...) {
      ::close(out);
      throw;
    }
    ::close(out);

    // Without the daemon the bus still runs, but with no keyring daemon on it.
    if (with_daemon) {
      std::vector<std::string> daemon_env = env;
      daemon_env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
      int in = -1;
      daemon_ =
          spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, daemon_env, &in, nullptr);
      // The login keyring's password: an empty line.
      const ssize_t written = ::write(in, "\n", 1);
      ::close(in);
      if (written != 1) throw std::runtime_error("gnome-keyring-daemon did not take its password");

      GError* error = nullptr;
      // The probe is a separate connection, not the process-wide one from g_bus_get_sync, so it
      // can be closed without affecting code that shares that one.
      GDBusConnection* probe = g_dbus_connection_new_for_address_sync(
          address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      if (!probe) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot reach the private bus: " + message);
      }
      const auto deadline = Clock::now() + kReadyWithin;
      bool ready = false;
      // Readiness is tested first, so a daemon that answers on the last try still counts. A daemon
      // that has exited ends the wait before the deadline.
      while (!(ready = default_collection_ready(probe)) && Clock::now() < deadline && !exited(daemon_)) {
        std::this_thread::sleep_for(20ms);
      }
      g_dbus_connection_close_sync(probe, nullptr, nullptr);
      g_object_unref(probe);
      if (!ready) throw std::runtime_error("gnome-keyring-daemon did not open its login keyring");
    }

    // This must come before g_bus_get_sync, which takes the session bus address from the
    // environment when it connects.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
    // The connection the code under test shares; stopping the bus must not end the process.
    GError* error = nullptr;
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection_) {
      const std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot reach the private bus: " + message);
    }
    // GLib by default ends the process when a connection from g_bus_get_sync is closed by the
    // other side.
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
  } catch (...) {
    stop();
    throw;
  }
}

PrivateKeyring::~PrivateKeyring() { stop(); }

void PrivateKeyring::stop() {
  // Clients go before servers: first libsecret's shared service, then the bus connection, then the
  // keyring daemon, and last the bus that the daemon is connected to.
  secret_service_disconnect();
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    connection_ = nullptr;
  }
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  stop_process(daemon_);
  stop_process(bus_);
}

// Leaves one of three outcomes: `keyring_` set, `absent_` saying what is not installed, or
// `broken_` holding the error of a failed start.
void SuiteKeyring::start() {
  if (!PrivateKeyring::installed("gnome-keyring-daemon")) {
    absent_ = "gnome-keyring-daemon is not installed (Debian package gnome-keyring)";
    return;
  }
  try {
    keyring_ = new PrivateKeyring();
  } catch (const std::exception& e) {
    broken_ = e.what();
  }
}

void SuiteKeyring::stop() {
  // Deleting null does nothing, so this also works when no keyring was started.
  delete keyring_;
  keyring_ = nullptr;
}

std::optional<std::string> SuiteKeyring::missing() const {
  // A keyring that is installed but did not start is always a test failure; one that is not
  // installed merely gives the caller a reason.
  if (!broken_.empty()) {
    ADD_FAILURE() << "the private keyring did not start: " << broken_;
    return broken_;
  }
  if (keyring_) return std::nullopt;
  // Only the variable's presence counts, so even an empty value turns an absent keyring into a
  // failure.
  if (g_getenv("ORVANE_REQUIRE_KEYRING")) ADD_FAILURE() << absent_ << ", but ORVANE_REQUIRE_KEYRING is set";
  return absent_ + "; the keyring tests need it";
}

}  // namespace orvane::credentials::testing
