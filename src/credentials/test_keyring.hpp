// A Secret Service of the tests' own, so that no test ever reaches the user's keyring: a private
// D-Bus session bus whose configuration starts nothing on demand (the system's would start the
// user's gnome-keyring-daemon), and on it, when asked for, a gnome-keyring-daemon with only its
// secrets component, whose "login" keyring is created with an empty password in a temporary home
// and is therefore unlocked. While it runs, DBUS_SESSION_BUS_ADDRESS names its bus, so the code
// under test and the tools the tests run (`secret-tool`) reach it.
//
// A process keeps its first session bus connection, so a process uses at most one such bus with
// a keyring, for all its tests; a test that needs another session runs in a process of its own.
// The daemons die with the test process if it ends without stopping them.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "testing/temp_dir.hpp"

namespace orvane::credentials::testing {

class PrivateKeyring {
 public:
  // Whether `program` is found on PATH.
  static bool installed(const char* program);

  // Starts the bus and, when `with_daemon`, the keyring daemon, and waits until the daemon's
  // default collection is there; then points DBUS_SESSION_BUS_ADDRESS at the bus. Throws
  // std::runtime_error when a program cannot be started or is not ready within 10 seconds.
  // Call it before the process has threads that read the environment.
  explicit PrivateKeyring(bool with_daemon = true);
  // Drops the process's connection, unsets DBUS_SESSION_BUS_ADDRESS and stops the daemon and the
  // bus.
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // The bus's address.
  const std::string& address() const { return address_; }

 private:
  void stop();

  testing_support::TempDir home_;
  std::string address_;
  GPid bus_ = 0;
  GPid daemon_ = 0;
  GDBusConnection* connection_ = nullptr;  // the process's session bus connection
};

// The private keyring that the tests of a suite share: `start` in SetUpTestSuite, `stop` in
// TearDownTestSuite, `missing` in each test that needs it.
class SuiteKeyring {
 public:
  void start();
  void stop();
  // Why a test cannot use the keyring, after failing the test where that is an error (it did not
  // start, or ORVANE_REQUIRE_KEYRING is set and the daemon is not installed); none when it runs.
  std::optional<std::string> missing() const;

 private:
  PrivateKeyring* keyring_ = nullptr;
  std::string absent_, broken_;
};

}  // namespace orvane::credentials::testing
