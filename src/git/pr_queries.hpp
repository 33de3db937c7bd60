// The read-only pull-request commands: the open pull requests (GitHub, through gh) or merge
// requests (GitLab, through glab) of the workspace's repository, their number, the state of one,
// and a text search. They never fail on the tool's account: no known host, a missing or failing
// tool and output that cannot be read give an empty list, a null count or the state "unknown",
// and `provider` still names the host where one was found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "git/pr_host.hpp"

namespace orvane::git {

struct PullRequest {
  std::int64_t number = 0;
  std::string title, headBranch, baseBranch, author, url;
  std::optional<std::string> state;  // omitted when absent
  std::optional<bool> isDraft;       // omitted when absent
  std::optional<std::string> updatedAt;
};
void to_json(nlohmann::json& out, const PullRequest& pr);

struct PrList {
  std::optional<PrProvider> provider;  // null: no known host
  std::vector<PullRequest> items;
};
void to_json(nlohmann::json& out, const PrList& list);

struct PrCount {
  std::optional<PrProvider> provider;
  std::optional<std::int64_t> count;  // null: no known host or no usable output
};
void to_json(nlohmann::json& out, const PrCount& count);

struct PrState {
  std::int64_t number = 0;  // the number asked for
  std::string state = "unknown";  // "open", "closed", "merged" or "unknown"
  std::string url;
  std::optional<std::string> mergedAt;
};
void to_json(nlohmann::json& out, const PrState& state);

// The elements of gh's or glab's JSON list; none when the output is not such a list (not JSON,
// an element not an object, a read key of another type or given twice).
std::optional<std::vector<PullRequest>> parse_pr_list(PrProvider provider, std::string_view output);

PrList git_pr_list_impl(const std::string& root);
PrCount git_pr_count_impl(const std::string& root);
// A number of 0 or less is "unknown" without running any tool (never an option to the tool).
PrState git_pr_state_impl(const std::string& root, std::int64_t number);
// A query of white space alone lists as git_pr_list does.
PrList git_pr_search_impl(const std::string& root, const std::string& query);

// The lower-cased state of a GitLab request: "merged" when `merged_at` is text, else "open" for
// "opened", "closed" for "closed", else "unknown".
std::string gitlab_view_state(const nlohmann::json& view);

}  // namespace orvane::git
