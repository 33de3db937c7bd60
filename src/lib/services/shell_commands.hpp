#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

// The shell's own commands that need no display: the UI language, start at login and
// `notify_os {title, body}` (notify.hpp).
void register_shell_commands(Dispatcher& dispatcher);

}  // namespace orvane
