/*
 * Keeps three lists of callbacks behind one mutex and runs them on the caller's thread. The lock
 * is held only while a list is taken: `start` and `exit` swap theirs out, `window_destroyed`
 * copies its own. The hooks then run unlocked, so one may register another hook or call back in
 * without deadlocking.
 */
#include "lib/lifecycle.hpp"

#include <cstdio>
#include <exception>
#include <utility>

namespace orvane {

namespace {

template <typename Run>
void run_guarded(const char* what, Run&& run) {
  try {
    run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane: a %s hook failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "orvane: a %s hook failed\n", what);
  }
}

}  // namespace

void Lifecycle::on_start(StartHook hook) {
  std::lock_guard lock(mutex_);
  start_hooks_.push_back(std::move(hook));
}

void Lifecycle::on_exit(ExitHook hook) {
  std::lock_guard lock(mutex_);
  exit_hooks_.push_back(std::move(hook));
}

void Lifecycle::on_window_destroyed(WindowHook hook) {
  std::lock_guard lock(mutex_);
  window_hooks_.push_back(std::move(hook));
}

void Lifecycle::start(StateRegistry& states, const StartContext& start) {
  std::vector<StartHook> hooks;
  {
    std::lock_guard lock(mutex_);
    // Tested and set under the same lock as the swap, so of two racing callers one gets the hooks.
    // A hook added afterwards stays in `start_hooks_` and does not run.
    if (started_) return;
    started_ = true;
    hooks.swap(start_hooks_);
  }
  for (auto& hook : hooks) run_guarded("start", [&] { hook(states, start); });
}

void Lifecycle::exit(StateRegistry& states) {
  std::vector<ExitHook> hooks;
  {
    std::lock_guard lock(mutex_);
    if (exited_) return;
    exited_ = true;
    hooks.swap(exit_hooks_);
  }
  for (auto& hook : hooks) run_guarded("exit", [&] { hook(states); });
}

void Lifecycle::window_destroyed(StateRegistry& states, std::string_view label) {
  std::vector<WindowHook> hooks;
  {
    std::lock_guard lock(mutex_);
    // Copied rather than swapped, because the same hooks run again for the next window.
    hooks = window_hooks_;
  }
  for (auto& hook : hooks) run_guarded("window", [&] { hook(states, label); });
}

}  // namespace orvane
