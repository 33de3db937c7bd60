// The workspace commands: the file service, hand-off, scanning and listing, folder watching.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

// Installs the handlers of the workspace commands (all but `preview_register`, which the
// preview scheme's module installs).
void register_workspace_commands(Dispatcher& dispatcher);

// The event a watched root sends when its visible content may have changed.
inline constexpr const char* kWorkspaceChangedEvent = "workspace://changed";

}  // namespace orvane
