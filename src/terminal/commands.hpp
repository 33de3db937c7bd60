// The terminal commands.
#pragma once

#include "lib/dispatcher.hpp"
#include "lib/lifecycle.hpp"

namespace orvane {

void register_terminal_commands(Dispatcher& dispatcher);
// At start what terminals of a killed earlier run left behind goes (`remove_terminal_leftovers`,
// before any session starts); a destroyed window's sessions end with it; at exit every session's
// snapshot is written and its processes end (register it after the graph database's, whose close
// comes first).
void register_terminal_lifecycle(Lifecycle& lifecycle);
// What terminals of a killed run of the application left behind: its ssh secret files in
// $XDG_RUNTIME_DIR/orvane. Once, at start-up, before any session starts.
void remove_terminal_leftovers();
// terminal_close, terminal_adopt, terminal_prune and terminal_list; called by the above.
void register_terminal_session_commands(Dispatcher& dispatcher);

}  // namespace orvane
