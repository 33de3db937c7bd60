#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

// The shell's own commands that need no display: the UI language.
void register_shell_commands(Dispatcher& dispatcher);

}  // namespace orvane
