// The terminal commands: terminal_create, terminal_write and terminal_resize.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_terminal_commands(Dispatcher& dispatcher);

}  // namespace orvane
