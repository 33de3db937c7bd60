// The git routes of the bridge stay inside the folder they were granted. A granted folder may lie
// inside a larger repository: every path list, the status and the diffs are then limited to below
// that folder, and a path outside it is refused (never quietly dropped). An untracked file is read
// only as the file routes read it (a link that leads out of the folder reads as absent), new
// worktrees go only inside a granted folder, and a repository reached through a `.git` link or
// `gitdir:` file that points outside every granted folder is refused, as is one whose own files
// lie where the file routes write (a folder made to look like a bare repository, say).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::bridge {

// A git route's folder and where it sits in its repository.
struct GitScope {
  std::string root;        // the granted folder, canonical
  bool in_repo = false;    // inside a repository's working tree
  std::string top;         // that working tree's top folder, when in_repo
  std::string prefix;      // `root` below `top`: "" or "a/b/" (git's own form)
  std::vector<std::string> granted;  // every granted folder, canonical
};

// Why a git route is refused (status 403 or 400 for a malformed path) with the text answered.
struct GitRefusal {
  unsigned status;
  std::string message;
};

// The scope of `root` (a granted folder) among the `granted` ones; a refusal for a repository
// reached through a `.git` link or `gitdir:` file pointing outside every granted folder, or whose
// git folder lies inside a granted folder but not inside a `.git` folder there. Blocking (runs git).
std::variant<GitScope, GitRefusal> git_scope(const std::string& root, const std::vector<std::string>& granted);

// Checks a git command's arguments against the scope, and adapts them where the command would
// otherwise reach past the folder (staging everything becomes staging the folder). A path of
// `paths` or `path` must be relative to the top folder without "..", lie below the folder and
// name nothing inside a `.git` folder; the untracked file a diff would read must be readable
// inside the folder; a worktree's path must lie inside a granted folder. Blocking.
std::optional<GitRefusal> check_git_call(const GitScope& scope, std::string_view command, nlohmann::json& args);

// The answer the bridge makes itself for a folder inside a larger repository (the status and
// summary counted below the folder, an opened untracked folder's files, the review contexts'
// diffs limited to it); none for a
// command the dispatcher answers as it is. Throws what the command's body throws.
std::optional<nlohmann::json> scoped_git_answer(const GitScope& scope, std::string_view command,
                                                const nlohmann::json& args);

}  // namespace orvane::bridge
