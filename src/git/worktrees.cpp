/*
 * Lists, adds and removes worktrees by running git in `root`. Listing parses git's text first and
 * derives the main and current flags afterwards; removal goes through the same listing and runs
 * git just for an entry with neither flag. A path or branch name that git could read as an option
 * is refused before a worktree is added or removed.
 */
#include "git/worktrees.hpp"

#include <optional>

#include "git/changes.hpp"
#include "git/split.hpp"
#include "git/text.hpp"

namespace orvane::git {

namespace {

// An empty result means the path may be used; a filled one is the answer to return.
std::optional<GitOpResult> refuse_path(const std::string& path) {
  if (!path.empty() && path.front() != '-') return std::nullopt;
  return GitOpResult{false, "invalid worktree path: " + quoted_value(path)};
}

}  // namespace

void to_json(nlohmann::json& out, const GitWorktree& w) {
  out = nlohmann::json{{"path", w.path},     {"branch", w.branch},       {"head", w.head},
                       {"isMain", w.isMain}, {"isCurrent", w.isCurrent}, {"locked", w.locked}};
}

// An entry ends at an empty line, at the next "worktree " line or at the end of the text.
// Attributes before the first entry are skipped.
std::vector<GitWorktree> parse_worktree_porcelain(std::string_view text) {
  std::vector<GitWorktree> entries;
  std::optional<GitWorktree> open;
  auto close = [&] {
    if (open) entries.push_back(std::move(*open));
    // A moved-from optional still holds a value, so without the reset the next close would add a
    // hollow entry.
    open.reset();
  };
  for (std::string_view line : split_lines(text)) {
    if (line.empty()) {
      close();
    } else if (line.starts_with("worktree ")) {
      close();
      open = GitWorktree{};
      open->path = line.substr(9);
    } else if (!open) {
      continue;
    } else if (line.starts_with("HEAD ")) {
      open->head = line.substr(5);
    } else if (line.starts_with("branch ")) {
      std::string_view ref = line.substr(7);
      // "refs/heads/" is 11 characters long: refs/heads/task/one becomes task/one.
      if (ref.starts_with("refs/heads/")) ref.remove_prefix(11);
      open->branch = ref;
    } else if (line == "locked" || line.starts_with("locked ")) {
      open->locked = true;
    }
  }
  close();
  return entries;
}

std::vector<GitWorktree> git_worktree_list_impl(const std::string& root) {
  if (!git(root, {"rev-parse", "--is-inside-work-tree"})) return {};
  const auto listing = git(root, {"worktree", "list", "--porcelain"});
  if (!listing) return {};
  // Without a top folder `current` stays empty and no entry is flagged.
  const std::string top = git(root, {"rev-parse", "--show-toplevel"}).value_or("");
  const std::string current = top.empty() ? "" : canon(top);
  std::vector<GitWorktree> entries = parse_worktree_porcelain(*listing);
  // git lists the main worktree first.
  if (!entries.empty()) entries.front().isMain = true;
  if (!current.empty())
    for (GitWorktree& entry : entries) entry.isCurrent = canon(entry.path) == current;
  return entries;
}

GitOpResult git_worktree_add_impl(const std::string& root, const std::string& path, const std::string& branch,
                                  bool create_branch) {
  if (auto refused = refuse_path(path)) return *refused;
  if (create_branch) {
    if (auto refused = refuse_name("invalid name: ", branch)) return *refused;
    return git_op(root, {"worktree", "add", "-b", branch, path});
  }
  // With no branch given, git picks one named after the folder.
  if (branch.empty()) return git_op(root, {"worktree", "add", path});
  if (branch.front() == '-') return {false, "invalid branch name: " + quoted_value(branch)};
  return git_op(root, {"worktree", "add", path, branch});
}

GitOpResult git_worktree_remove_impl(const std::string& root, const std::string& path, bool force) {
  if (auto refused = refuse_path(path)) return *refused;
  // git reads a relative path from `root`; so is it compared, not from this process's folder.
  const std::string target = canon(path.front() == '/' ? path : root + "/" + path);
  for (const GitWorktree& entry : git_worktree_list_impl(root)) {
    if (canon(entry.path) != target) continue;
    // Tested before `force`, which therefore cannot override it.
    if (entry.isMain || entry.isCurrent) return {false, "refusing to remove the main/current worktree"};
    if (force) return git_op(root, {"worktree", "remove", "--force", path});
    return git_op(root, {"worktree", "remove", path});
  }
  return {false, "path is not a linked worktree"};
}

}  // namespace orvane::git
