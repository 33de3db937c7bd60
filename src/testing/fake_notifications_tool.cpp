// The notification server of the desktop tests: serves org.freedesktop.Notifications on the
// session bus (DBUS_SESSION_BUS_ADDRESS) and writes each Notify as one JSON line
// {"app", "summary", "body"} to its standard output, after a first line "ready".
//   orvane_fake_notifications
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "testing/fake_notifications.hpp"

int main() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    std::fprintf(stderr, "no session bus\n");
    return 2;
  }
  std::mutex out;
  try {
    auto server = orvane::testing_support::FakeNotifications::serve(address, [&](const auto& n) {
      std::lock_guard lock(out);
      std::printf("%s\n", nlohmann::json({{"app", n.app_name}, {"summary", n.summary}, {"body", n.body}}).dump().c_str());
      std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    // Until the test closes our input.
    char c;
    while (::read(0, &c, 1) > 0) {
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
