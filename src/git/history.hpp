// The history views' commands: the graph of the last 400 commits of every ref with the branch
// list (`git_graph`), the tags (`git_tags`), one commit's details with its changed files
// (`git_commit_detail`) and its printable diff (`git_commit_diff`). The first two never fail;
// the last two check the hash first and answer git's own complaint as their error.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::git {

struct Commit {
  std::string hash;
  std::string short_hash;
  std::vector<std::string> parents;  // first parent first; empty for a root commit
  std::vector<std::string> refs;
  std::string author;
  std::string date;  // relative, in English
  std::string subject;
};

struct Branch {
  std::string name;
  bool remote = false;
  bool current = false;
};

struct GitGraph {
  // The 400 newest of every ref in date order (or, from a start commit, the 400 that are not
  // newer than it), then the checked-out commit's first-parent line up to where it meets them
  // (at most 400 more), so that HEAD always has its row.
  std::vector<Commit> commits;
  std::vector<Branch> branches;   // local, then remote-tracking
  std::string head;               // HEAD's commit; empty before the first commit
  std::string start;              // the start ref's commit; empty without one (or when it names none)
};

struct GitTag {
  std::string name;
  std::string hash;  // the tagged object of an annotated tag, the target of a lightweight one
};

struct GitCommitFileChange {
  std::string path;
  std::string origPath;  // the source of a rename or copy; empty otherwise
  std::string status;    // one letter
  std::optional<std::int64_t> additions;  // none for binary content or a file git did not count
  std::optional<std::int64_t> deletions;
};

struct GitCommitDetail {
  std::string hash;
  std::string short_hash;
  std::vector<std::string> parents;
  std::vector<std::string> refs;
  std::string author;
  std::string authorEmail;
  std::string date;     // strict ISO 8601
  std::string relDate;  // relative, in English
  std::string subject;
  std::string body;
  std::vector<GitCommitFileChange> files;
  std::int64_t additions = 0;
  std::int64_t deletions = 0;
};

void to_json(nlohmann::json& out, const Commit& commit);
void to_json(nlohmann::json& out, const Branch& branch);
void to_json(nlohmann::json& out, const GitGraph& graph);
void to_json(nlohmann::json& out, const GitTag& tag);
void to_json(nlohmann::json& out, const GitCommitFileChange& file);
void to_json(nlohmann::json& out, const GitCommitDetail& detail);

GitGraph git_graph_impl(const std::string& root);
// The graph whose window begins at the commit `start` names (a branch, a tag or a hash), with
// that commit's own first-parent line as for HEAD; the plain graph when `start` is empty or names
// no commit.
GitGraph git_graph_impl(const std::string& root, const std::string& start);
std::vector<GitTag> git_tags_impl(const std::string& root);
// Throw std::runtime_error with the message the command answers.
GitCommitDetail git_commit_detail_impl(const std::string& root, const std::string& hash);
std::string git_commit_diff_impl(const std::string& root, const std::string& hash);

// One label of git's decoration text, trimmed, without a leading "HEAD -> "; none when empty.
std::optional<std::string> clean_ref_label(std::string_view label);
// The labels of a decoration text ("HEAD -> main, origin/main, tag: v1").
std::vector<std::string> ref_labels(std::string_view decoration);

// Throws std::invalid_argument("invalid commit hash: " + quoted) unless `hash` is 4 to 64
// hexadecimal digits.
void check_hash(const std::string& hash);

// The entries of `git diff --name-status -z`, without counts.
std::vector<GitCommitFileChange> parse_name_status_z(std::string_view text);
// The counts of `git diff --numstat -z` by path (a rename's new path); a later entry of a path
// replaces an earlier one.
std::map<std::string, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>, std::less<>>
parse_numstat_z(std::string_view text);

}  // namespace orvane::git
