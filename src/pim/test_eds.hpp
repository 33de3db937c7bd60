// Evolution Data Server of the tests' own, so that no test ever reaches the user's calendars: a
// private D-Bus session bus (run by `dbus-run-session`) whose only services are EDS's three
// factories (the source registry, the calendar factory and the address-book factory), started on
// demand with private XDG folders in a temporary home, where the seeded `.source` files are.
// While it runs, DBUS_SESSION_BUS_ADDRESS and the XDG variables name it, so the code under test
// reaches it.
//
// A process keeps its first session bus connection, so a process uses one such bus for all its
// tests (`shared()`, made at the first call); the factories and the bus end with the process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::pim::testing {

// One seeded source: a `<uid>.source` file in the registry's folder.
struct SeedSource {
  std::string uid;
  std::string name;
  // "calendar", "task-list" or "address-book".
  std::string kind;
  // The calendar backend ("local", or "contacts" for the read-only birthdays calendar of the
  // address books).
  std::string backend = "local";
  bool enabled = true;
};

// The seeds of every test binary: two writable calendars ("Work", "Home"), one named "Shared"
// that is read-only (the contacts backend, sorting first by UID) and one "Shared" that is
// writable, a task list ("Tasks") and an address book ("Friends"); "Old" is disabled.
std::vector<SeedSource> default_seeds();

class PrivateEds {
 public:
  // The process's EDS, started at the first call with `default_seeds()`; none (with the reason in
  // `why_not`) when the programs are not installed or did not start within 30 seconds.
  static PrivateEds* shared(std::string* why_not = nullptr);

  // The temporary home (the XDG folders are under it).
  const std::string& home() const { return home_; }
  const std::string& address() const { return address_; }

  // Puts the iCalendar components `vcalendar_body` (VEVENTs/VTODOs, without the VCALENDAR
  // wrapper) into the calendar `uid` through a client of its own. Throws std::runtime_error.
  void add_components(const std::string& uid, const std::string& vcalendar_body, bool tasks = false);
  // Removes every component of the calendar `uid`.
  void clear(const std::string& uid, bool tasks = false);
  // Makes a local task list named `name` through the registry; answers its UID. Throws
  // std::runtime_error.
  std::string add_task_list(const std::string& name);

 private:
  PrivateEds() = default;
  void start(const std::vector<SeedSource>& seeds);

  std::string home_;
  std::string address_;
  int keep_alive_ = -1;  // the bus runs while this pipe is open
};

// The message of a test that cannot run without EDS: a failure when ORVANE_REQUIRE_EDS is set or
// EDS is installed but did not start, else a skip reason. None when EDS runs.
std::optional<std::string> eds_missing();

}  // namespace orvane::pim::testing
