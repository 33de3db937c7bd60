// The git commands. Each runs on the pool for blocking work (the command table says so), starts
// its git children one after another and keeps nothing between calls.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

// Installs the handlers of the git commands: status and summary, history, stashes, staging and
// commits, branches and remote sync, worktrees, file diffs and review contexts, pull requests.
void register_git_commands(Dispatcher& dispatcher);

}  // namespace orvane
