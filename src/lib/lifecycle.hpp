// The application's lifecycle hooks, which features register beside their commands: what runs
// when a window is destroyed and what runs when the event loop ends. Each feature installs its
// own from one `register_<feature>_lifecycle(Lifecycle&)`, so the shell names no feature's
// teardown. No GTK here: the shell calls `window_destroyed` and `exit` from its main loop.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/managed_state.hpp"

namespace orvane {

class Lifecycle {
 public:
  using ExitHook = std::function<void(StateRegistry& states)>;
  using WindowHook = std::function<void(StateRegistry& states, std::string_view label)>;

  // Adds a teardown run at exit, after those registered before it. Any thread; throws only on
  // memory exhaustion.
  void on_exit(ExitHook hook);
  // Adds a hook run whenever a window (by its label) is destroyed, after those registered before it.
  void on_window_destroyed(WindowHook hook);

  // Runs every exit teardown once, in registration order, on the calling thread; a later call
  // runs none. A teardown that throws is reported on stderr and the next ones still run.
  void exit(StateRegistry& states);
  // Runs the window hooks for `label`, in registration order, on the calling thread; a hook that
  // throws is reported on stderr and the next ones still run.
  void window_destroyed(StateRegistry& states, std::string_view label);

 private:
  std::mutex mutex_;
  std::vector<ExitHook> exit_hooks_;
  std::vector<WindowHook> window_hooks_;
  bool exited_ = false;
};

}  // namespace orvane
