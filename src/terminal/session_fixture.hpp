// A registry of real sessions for the tests of ending and listing them, and checks on processes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "terminal/close.hpp"
#include "terminal/processes.hpp"
#include "terminal/session.hpp"
#include "terminal/sessions.hpp"
#include "testing/recording_sink.hpp"
#include "testing/temp_dir.hpp"

namespace orvane::terminal::testing {

using namespace std::chrono_literals;

// Running and not a zombie.
inline bool process_alive(pid_t pid) {
  // Signal 0 only tests that the process can be signalled. A pid of 0 or below would address
  // process groups, so it is turned away first; create() records 0 when an answer has no pid.
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  // A process reaped between the two looks fails the read (ESRCH): it is gone.
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return false;
  const std::string text(buffer, static_cast<std::size_t>(n));
  // The command name stands in parentheses and may itself hold spaces or ")", so the state is
  // found from the last one: in "12 (a) b) Z 1" it is the 'Z' two characters on.
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The pids of the processes whose command line is exactly `command` (lower case).
inline std::vector<pid_t> pids_running(const std::string& command) {
  std::vector<pid_t> out;
  for (const auto& r : process_rows())
    if (r.command == command) out.push_back(static_cast<pid_t>(r.pid));
  return out;
}

// The condition is tried before the deadline is looked at, so it runs at least once even with no
// patience. It is called every 20 ms or so and must bear being repeated.
template <class Ready>
bool eventually(Ready ready, std::chrono::milliseconds patience = 10s) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Tests start sessions through create() or sh(), which note each child for TearDown. A session
// started past them is not waited for there.
class SessionTest : public ::testing::Test {
 protected:
  CreateAnswer create(const std::string& id, std::vector<std::string> argv, const std::string& window = "main",
                      std::optional<std::string> cwd = std::nullopt) {
    CreateRequest r;
    r.id = id;
    r.shell = argv.at(0);
    r.args = std::vector<std::string>(argv.begin() + 1, argv.end());
    r.cwd = std::move(cwd);
    Host host;
    host.data_dir = std::filesystem::path(data.path());
    host.events = &events;
    auto answer = create_session(state, host, window, std::move(r));
    // A create that re-attaches answers the pid already noted, so `children` and `started` grow
    // once per child and not once per call. An id used again for a new child appears twice in
    // `started`.
    if (std::find(children.begin(), children.end(), static_cast<pid_t>(answer.pid)) == children.end()) {
      children.push_back(static_cast<pid_t>(answer.pid));
      started.push_back(answer.id);
    }
    return answer;
  }
  CreateAnswer sh(const std::string& id, const std::string& script, const std::string& window = "main") {
    return create(id, {"/bin/sh", "-c", script}, window);
  }
  // The registry's lock is held only for the lookup. The returned pointer keeps the session usable
  // after its reader has unregistered it.
  std::shared_ptr<TerminalSession> session(const std::string& id) {
    std::lock_guard lock(state->mutex);
    auto it = state->sessions.find(id);
    return it == state->sessions.end() ? nullptr : it->second;
  }
  bool registered(const std::string& id) { return session(id) != nullptr; }
  // Waits until the session's output holds `text`.
  bool shows(const std::string& id, const std::string& text) {
    auto s = session(id);
    // The lock is taken anew for each try, so the reader can add output between tries.
    return s && eventually([&] {
             std::lock_guard lock(s->scrollback->mutex);
             return s->scrollback->scrollback.joined().find(text) != std::string::npos;
           });
  }
  std::size_t exits(const std::string& id) {
    std::size_t n = 0;
    for (const auto& e : events.events()) n += e.name == "terminal://exit" && e.payload["id"] == id;
    return n;
  }
  // No child started here runs on after the test, and every reader has sent its last event.
  void TearDown() override {
    close_all_sessions(*state, std::nullopt);
    for (pid_t pid : children) EXPECT_TRUE(eventually([&] { return !process_alive(pid); })) << pid << " runs on";
    for (const auto& id : started) {
      // An id that had two children must show two exits. The wait matters because the readers are
      // detached threads holding a plain pointer to `events`, which is destroyed with the fixture.
      const auto wanted = static_cast<std::size_t>(std::count(started.begin(), started.end(), id));
      EXPECT_TRUE(eventually([&] { return exits(id) >= wanted; })) << "no exit for " << id;
    }
  }

  std::vector<pid_t> children;
  std::vector<std::string> started;
  testing_support::TempDir data;
  testing_support::RecordingSink events;
  std::shared_ptr<TerminalState> state = std::make_shared<TerminalState>();
};

}  // namespace orvane::terminal::testing
