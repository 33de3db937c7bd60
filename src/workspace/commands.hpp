// The workspace commands: the file service, hand-off, scanning and listing, folder watching.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/dispatcher.hpp"
#include "workspace/link_index.hpp"
#include "workspace/listing.hpp"
#include "workspace/tree.hpp"

namespace orvane {

// Installs the handlers of the workspace commands (all but `preview_register`, which the
// preview scheme's module installs). The file and listing commands follow links as `links`
// allows: the desktop follows every link; the bridge, which grants its folders and nothing else,
// only links that stay inside the root.
void register_workspace_commands(Dispatcher& dispatcher, workspace::Links links = workspace::Links::Follow);

// What the workspace commands read of `root` (under the link rule they were registered with),
// for the back end's other readers: its link index in line with its notes as listed now, and its
// other files as `workspace_list_files` lists them.
std::shared_ptr<workspace::LinkIndex> workspace_link_index(const std::string& root, const CallContext& ctx);
std::vector<workspace::FileRecord> workspace_files(const std::string& root, const CallContext& ctx);

// The event a watched root sends when its visible content may have changed.
inline constexpr const char* kWorkspaceChangedEvent = "workspace://changed";

}  // namespace orvane
