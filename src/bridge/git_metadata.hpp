// The file routes of the bridge never reach a repository's own files: a `.git` folder or file
// anywhere below a granted folder (the one git reads its configuration and hooks from, a
// submodule's, a worktree's) is neither read, written, deleted nor moved through them, as the
// listings already leave it out. Otherwise a token holder could write `.git/config` or a hook
// and have the next git route run it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::bridge {

// Whether a '/'-separated path has a component ".git", in any case (a file system that ignores
// case reads ".GIT" as ".git").
bool names_git_metadata(std::string_view path);

// The paths a workspace command's arguments name: `relPath`, `from`, `to`, each of `relPaths`
// and the `relPath` of each of `notes`. Only text values are taken.
std::vector<std::string> entry_paths(const nlohmann::json& args);

// The refusal of `rel` below the granted folder `root` (canonical) when it names git's files:
// by its own components, or through a link inside `root` that leads into a `.git` folder (the
// deepest entry of `rel` that exists is resolved as the file commands would resolve it). None
// otherwise; a path that is malformed or leads out is left to the command, which refuses it.
// Blocking (a few file-system calls).
std::optional<std::string> git_metadata_refusal(const std::string& root, std::string_view rel);

// The text answered for such a path (with status 403).
std::string git_metadata_message(std::string_view rel);

}  // namespace orvane::bridge
