// Where a repository's pull requests live, and the two runners of the tools that reach them: gh
// (GitHub) and glab (GitLab). The pull-request commands talk to no service themselves; they run
// these tools in the repository and read what the tools print.
//
// A tool is looked for as its bare name on this process's PATH, then under
// "/home/linuxbrew/.linuxbrew/bin/", then under "/usr/local/bin/"; only a candidate that cannot
// be started at all is passed over. Every run has a time limit (60 s): a tool that hangs (no
// network, a prompt) has its process group killed and the run counts as failed, so that no
// command holds a thread of the blocking pool for ever. The GitHub host name is the setting
// ORVANE_GITHUB_HOST (github.com when unset or empty).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/runners.hpp"

namespace orvane::git {

enum class PrProvider { GitHub, GitLab };

// "github" or "gitlab".
std::string_view provider_name(PrProvider provider);

// The GitHub host name, lower-cased.
std::string github_host();

// The host an address (or a line of `git remote -v`) names: GitHub when its lower-cased text
// contains the GitHub host name, else GitLab when it contains "gitlab", else none.
std::optional<PrProvider> provider_of_remote(std::string_view remote);

// The host of the repository at `root`: its `origin` when that names one, else the first line of
// `git remote -v` that does; none outside a repository or without such a remote.
std::optional<PrProvider> pr_provider(const std::string& root);

// The program paths tried for `bin`, in order.
std::vector<std::string> tool_candidates(std::string_view bin);

// A read: the tool's standard output (lossy UTF-8, trimmed) when it exits with code 0, else none.
// A failed gh pull-request query other than "pr create" is tried once more with each other
// logged-in GitHub account's token (GH_TOKEN), until one succeeds; a tool that ran out of time is
// not tried again.
std::optional<std::string> run_cli(const std::string& root, std::string_view bin, const std::vector<std::string>& args);

// A change, with GIT_TERMINAL_PROMPT=0: `ok` when the tool exits with code 0, `output` its two
// streams as git_op joins them; "<bin> timed out after 60 s" when it ran out of time; the start
// failure of the last candidate when none could be started. Never retried with other accounts.
GitOpResult run_cli_op(const std::string& root, std::string_view bin, const std::vector<std::string>& args);

// The time limit of one tool run (60 s). Tests shorten it; any thread may read it.
std::chrono::milliseconds cli_time_limit();
void set_cli_time_limit(std::chrono::milliseconds limit);

}  // namespace orvane::git
