// A small desktop notification server (org.freedesktop.Notifications) on a private session bus of
// its own, for the tests of desktop notifications: it records every Notify call and can be told to
// refuse them with an error text. While it runs, DBUS_SESSION_BUS_ADDRESS names its bus, so the
// code under test reaches it; a process keeps its first session bus, so a test binary uses one
// (`shared()`).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing_support {

class FakeNotifications {
 public:
  struct Notice {
    std::string app_name, icon, summary, body;
    std::vector<std::string> actions;
    int timeout = 0;
  };

  // The process's server, started at the first call (a failure of the test when dbus-daemon cannot
  // run; null then).
  static FakeNotifications* shared();

  // A server on the bus at `address` (the desktop tests' session bus), calling `on_notice` on its
  // own thread for each Notify. Throws std::runtime_error when it cannot own the name.
  static std::unique_ptr<FakeNotifications> serve(const std::string& address,
                                                  std::function<void(const Notice&)> on_notice);

  // The Notify calls so far, oldest first.
  std::vector<Notice> notices() const;
  void clear();
  // From now on Notify answers the D-Bus error org.freedesktop.DBus.Error.Failed with `message`
  // (none: it answers a new id again).
  void refuse(std::optional<std::string> message);

  struct Impl;

 private:
  FakeNotifications() = default;
  std::shared_ptr<Impl> impl_;
};

}  // namespace orvane::testing_support
