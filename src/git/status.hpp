// The repository's state for the git panel (`git_status`) and its short summary for badges
// (`git_info`). Neither fails: outside a repository, without git, or when a git run fails the
// records hold `isRepo` false, empty texts, zeros and empty lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::git {

struct GitFileStatus {
  std::string path;      // relative to the top folder, '/'-separated, not quoted
  std::string origPath;  // the source of a rename or copy; empty otherwise
  std::string index;     // one letter; " " unchanged, "?" untracked
  std::string worktree;  // the same for the work tree
  // git's submodule field: "N..." for a plain path; for a submodule "S" and three letters, "C"
  // (its commit changed), "M" (tracked changes inside it), "U" (untracked files inside it), each
  // "." when not.
  std::string submodule = "N...";
  bool operator==(const GitFileStatus&) const = default;
};

struct GitStatus {
  bool isRepo = false;
  std::string branch;
  std::int32_t ahead = 0;
  std::int32_t behind = 0;
  std::string upstream;
  std::vector<GitFileStatus> staged;
  std::vector<GitFileStatus> unstaged;  // untracked paths too
  std::vector<GitFileStatus> conflicted;
};

struct GitInfo {
  bool isRepo = false;
  std::string branch;
  bool dirty = false;
  std::int32_t changedCount = 0;
  std::int32_t ahead = 0;
  std::int32_t behind = 0;
  std::string remote;  // the address of `origin`
};

// The number of distinct paths among the three lists, which the record's JSON carries as
// `changedCount` (so that no view counts tens of thousands of rows to show it). A path is in
// `conflicted` alone, or in `staged`, `unstaged` or both (both when its two letters are set).
std::int32_t changed_count(const GitStatus& status);

void to_json(nlohmann::json& out, const GitFileStatus& file);
// With `changedCount` (changed_count) beside the lists.
void to_json(nlohmann::json& out, const GitStatus& status);
void to_json(nlohmann::json& out, const GitInfo& info);

GitStatus git_status_impl(const std::string& root);
// The status of the paths below `folder` (relative to the top folder) with every untracked file
// listed one by one, where the whole status names an untracked folder as one entry; the whole
// status when `folder` is empty.
GitStatus git_status_impl(const std::string& root, const std::string& folder);
GitInfo git_info_impl(const std::string& root);

// Files an ordinary or rename entry with its two-letter code: into `staged` when the index
// letter is neither "?" nor blank, into `unstaged` when the work-tree letter is not blank.
void push_changed(GitStatus& status, std::string_view xy, std::string_view path, std::string_view orig_path,
                  std::string_view submodule = "N...");

// The number written right after the first `key` in `line` ("## main...origin/main [ahead 2,
// behind 5]" with "ahead " gives 2); 0 when there is no key, no digits or the number does not
// fit 32 bits.
std::int32_t parse_count(std::string_view line, std::string_view key);

// Reads the NUL-separated records of `git status --porcelain=v2 --branch -z` into `status`.
void parse_status_v2(std::string_view text, GitStatus& status);

}  // namespace orvane::git
