// The changing commands of the git panel: stashes; staging, unstaging and discarding paths;
// commits; switching and creating branches; push, pull, fetch and init. Each runs git through
// `git_op` and answers its GitOpResult; a refusal of the input is an answer too (`ok` false, the
// refusal's text), given without running git. Only a git that cannot be started throws (OsError).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "git/runners.hpp"

namespace orvane::git {

struct GitStashEntry {
  std::string ref;      // stash@{0} for the newest
  std::string hash;     // the stash commit
  std::string message;  // the reflog subject
};
void to_json(nlohmann::json& out, const GitStashEntry& entry);

// Newest first; empty outside a repository or when git fails.
std::vector<GitStashEntry> git_stash_list_impl(const std::string& root);
// Stashes everything, untracked files included, with the trimmed message when it is not blank.
GitOpResult git_stash_push_impl(const std::string& root, const std::string& message);
// "apply", "pop" or "drop" of one stash named exactly "stash@{N}".
GitOpResult stash_ref_op(const std::string& root, std::string_view verb, const std::string& stash_ref);
// Whether `ref` is "stash@{", one or more ASCII digits and "}".
bool valid_stash_ref(std::string_view ref);

// Paths are those of the status listing: relative to the repository's top folder, each one path
// (never a pattern). An empty list stands for "." below `root`.
GitOpResult git_stage_impl(const std::string& root, const std::vector<std::string>& paths);
GitOpResult git_unstage_impl(const std::string& root, const std::vector<std::string>& paths);
// Tracked targets go back to their index state, untracked files and folders among them are
// deleted (ignored files kept); `ok` when every run made succeeded.
GitOpResult git_discard_impl(const std::string& root, const std::vector<std::string>& paths);

GitOpResult git_commit_impl(const std::string& root, const std::string& message, bool amend);
GitOpResult git_checkout_impl(const std::string& root, const std::string& branch);
GitOpResult git_create_branch_impl(const std::string& root, const std::string& name);
// A plain push when the branch has an upstream, else "push -u origin HEAD".
GitOpResult git_push_impl(const std::string& root);

// The refusal of a branch name that is empty or could be read as an option; none for a name that
// git may judge.
std::optional<GitOpResult> refuse_name(std::string_view label, const std::string& name);

}  // namespace orvane::git
