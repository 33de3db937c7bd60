// The terminal service's hooks for the window lifecycle.
#pragma once

#include <string_view>

#include "lib/managed_state.hpp"

namespace orvane {

// Ends the terminal sessions owned by the window labelled `label` and no others. Does nothing
// while no session exists (or no `TerminalState` is registered).
void close_window_sessions(StateRegistry& states, std::string_view label);

}  // namespace orvane
