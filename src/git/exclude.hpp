// Paths the application writes into a folder for its own use (the CLI agents' skill folders)
// listed in the repository's own ignore list, `info/exclude` of its common git folder: ignored
// locally, never committed, so a linked code folder stays clean. Each owner and folder has one
// block marked as the application's, rewritten whole with the current set.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::git {

struct ExcludeResult {
  // Whether the folder is inside a git work tree (nothing is written otherwise).
  bool isRepo = false;
  // Whether `info/exclude` was rewritten.
  bool changed = false;
};

void to_json(nlohmann::json& out, const ExcludeResult& result);

// Sets the block of `owner` (lower-case letters, digits and "-") for the folder `root` to
// `paths`, relative to `root` ("/" separators; letters, digits, ".", "_", "-", "/"; no "..",
// no leading "/"); each is anchored at the folder's place in the repository. No paths removes
// the block. Throws std::invalid_argument for another owner or path.
ExcludeResult git_exclude_set_impl(const std::string& root, const std::string& owner, const std::vector<std::string>& paths);

}  // namespace orvane::git
