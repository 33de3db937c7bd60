// One pull request (GitHub) or merge request (GitLab) read whole for the detail view, and a new
// request opened for the current branch after pushing it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "git/runners.hpp"

namespace orvane::git {

struct PrComment {
  std::string author, body, createdAt, url;
};
struct PrReview {
  std::string author, state, body, submittedAt;  // the state as the tool prints it
};
struct PrFile {
  std::string path;
  std::int64_t additions = 0, deletions = 0;
};

struct PrDetail {
  std::int64_t number = 0;
  std::string title, body, state;  // "open", "closed", "merged" or "unknown"
  bool isDraft = false;
  std::string author, headBranch, baseBranch, url, createdAt, updatedAt;
  std::optional<std::string> mergedAt;  // omitted when absent
  std::int64_t additions = 0, deletions = 0, changedFiles = 0;
  std::vector<PrComment> comments;
  std::vector<PrReview> reviews;
  std::vector<PrFile> files;
};
void to_json(nlohmann::json& out, const PrComment& comment);
void to_json(nlohmann::json& out, const PrReview& review);
void to_json(nlohmann::json& out, const PrFile& file);
void to_json(nlohmann::json& out, const PrDetail& detail);

// gh's and glab's view of one request as a record.
PrDetail gh_detail(const nlohmann::json& view, std::int64_t number);
PrDetail glab_detail(const nlohmann::json& view, std::int64_t number);

// Throws std::invalid_argument for a number below 1 ("invalid PR number: -5"), which never
// reaches a tool, and std::runtime_error with the command's message otherwise: no GitHub or
// GitLab remote, no answer from the tool, output that is not JSON.
PrDetail git_pr_detail_impl(const std::string& root, std::int64_t number);

// Pushes the current branch as git_push does, then opens a request with gh or glab by the
// `origin` remote alone: {ok false, "push failed:\n…"} when the push fails (no tool runs), and
// {ok false, "auto-PR needs a GitHub or GitLab `origin` remote"} after the push when `origin`
// names neither. A blank title is "Orvane auto PR". Throws OsError when git cannot be started.
GitOpResult git_create_pr_impl(const std::string& root, const std::string& title, const std::string& body);

}  // namespace orvane::git
