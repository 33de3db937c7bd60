#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

// The shell's own commands that need no display: the UI language and start at login.
void register_shell_commands(Dispatcher& dispatcher);

}  // namespace orvane
