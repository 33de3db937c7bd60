// The worktrees of the repository that holds `root`: listed from git's porcelain form, added in
// one of three forms, and removed only when the path is a linked worktree other than the main
// one and the one `root` lies in. Paths are compared in their canonical form (`canon`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "git/runners.hpp"

namespace orvane::git {

struct GitWorktree {
  std::string path;    // as git lists it
  std::string branch;  // short name; another ref whole; empty when detached or bare
  std::string head;
  bool isMain = false;
  bool isCurrent = false;
  bool locked = false;
};
void to_json(nlohmann::json& out, const GitWorktree& worktree);

// The entries of `git worktree list --porcelain` in order, without the two derived flags.
std::vector<GitWorktree> parse_worktree_porcelain(std::string_view text);

std::vector<GitWorktree> git_worktree_list_impl(const std::string& root);
GitOpResult git_worktree_add_impl(const std::string& root, const std::string& path, const std::string& branch,
                                  bool create_branch);
GitOpResult git_worktree_remove_impl(const std::string& root, const std::string& path, bool force);

}  // namespace orvane::git
