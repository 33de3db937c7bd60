// The terminal commands.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_terminal_commands(Dispatcher& dispatcher);
// terminal_close, terminal_adopt, terminal_prune and terminal_list; called by the above.
void register_terminal_session_commands(Dispatcher& dispatcher);

}  // namespace orvane
