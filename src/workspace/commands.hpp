// The workspace commands: the file service, hand-off, scanning and listing, folder watching.
#pragma once

#include "lib/dispatcher.hpp"
#include "workspace/tree.hpp"

namespace orvane {

// Installs the handlers of the workspace commands (all but `preview_register`, which the
// preview scheme's module installs). The file and listing commands follow links as `links`
// allows: the desktop follows every link; the bridge, which grants its folders and nothing else,
// only links that stay inside the root.
void register_workspace_commands(Dispatcher& dispatcher, workspace::Links links = workspace::Links::Follow);

// The event a watched root sends when its visible content may have changed.
inline constexpr const char* kWorkspaceChangedEvent = "workspace://changed";

}  // namespace orvane
