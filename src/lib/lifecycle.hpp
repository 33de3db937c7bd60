// The application's lifecycle hooks, which features register beside their commands: what runs
// once the application has started, when a window is destroyed and when the event loop ends.
// Each feature installs its own from one `register_<feature>_lifecycle(Lifecycle&)`, so the shell
// names no feature's start-up or teardown. No GTK here: the shell calls `start`,
// `window_destroyed` and `exit` from its main loop.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/events.hpp"
#include "lib/managed_state.hpp"

namespace orvane {

// What a start hook is given besides the states: the window event sink, and whether this is a
// launch the user sees (false for a WebDriver run of the tests, whose key presses must reach the
// page: no questions or alerts then).
struct StartContext {
  EventSink& events;
  bool at_launch = true;
};

class Lifecycle {
 public:
  using StartHook = std::function<void(StateRegistry& states, const StartContext& start)>;
  using ExitHook = std::function<void(StateRegistry& states)>;
  using WindowHook = std::function<void(StateRegistry& states, std::string_view label)>;

  // Adds a hook run once the application has started (its windows built, before the first
  // request from a page is handled), after those registered before it. Any thread.
  void on_start(StartHook hook);
  // Adds a teardown run at exit, after those registered before it. Any thread; throws only on
  // memory exhaustion.
  void on_exit(ExitHook hook);
  // Adds a hook run whenever a window (by its label) is destroyed, after those registered before it.
  void on_window_destroyed(WindowHook hook);

  // Runs every start hook once, in registration order, on the calling thread; a later call runs
  // none. A hook that throws is reported on stderr and the next ones still run.
  void start(StateRegistry& states, const StartContext& start);
  // Runs every exit teardown once, in registration order, on the calling thread; a later call
  // runs none. A teardown that throws is reported on stderr and the next ones still run.
  void exit(StateRegistry& states);
  // Runs the window hooks for `label`, in registration order, on the calling thread; a hook that
  // throws is reported on stderr and the next ones still run.
  void window_destroyed(StateRegistry& states, std::string_view label);

 private:
  std::mutex mutex_;
  std::vector<StartHook> start_hooks_;
  std::vector<ExitHook> exit_hooks_;
  std::vector<WindowHook> window_hooks_;
  bool started_ = false;
  bool exited_ = false;
};

}  // namespace orvane
