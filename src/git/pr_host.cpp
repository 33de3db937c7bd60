/*
 * Decides which service a repository's remotes point to and runs the matching command-line tool
 * under a time limit. Both runners go through start_tool, which tries the candidate paths until
 * one starts. run_cli, for reads, may then repeat a failed gh query under other accounts by way of
 * retry_with_accounts; run_cli_op, for changes, runs the tool once and reports what it printed.
 * The time limit is the only state shared between calls.
 */
#include "git/pr_host.hpp"

#include <atomic>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "git/split.hpp"
#include "git/text.hpp"
#include "lib/os_error.hpp"
#include "workspace/paths.hpp"

namespace orvane::git {

namespace {

// In milliseconds, and atomic because one thread may set it while others start tools. Each run
// takes the value in force when its options are built.
std::atomic<long long> g_time_limit_ms{60'000};

// A tool run that started: the candidate that did, and how it ended.
struct Started {
  // Kept so that a retry runs the same program and does not search the candidates again.
  std::string path;
  ProcessOutput run;
};

ProcessOptions tool_options(std::optional<std::string> cwd) {
  ProcessOptions options;
  options.cwd = std::move(cwd);
  options.time_limit = cli_time_limit();
  return options;
}

ProcessOutput run_tool(const std::string& path, const std::vector<std::string>& args, const ProcessOptions& options) {
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, options);
}

// The first candidate of `bin` that starts, run to its end; none when no candidate starts, with
// the start failure of the last one in `failure`.
std::optional<Started> start_tool(std::string_view bin, const std::vector<std::string>& args,
                                  const ProcessOptions& options, std::string* failure = nullptr) {
  for (const std::string& candidate : tool_candidates(bin)) {
    try {
      // A tool that starts ends the search even if it then fails or times out; only an OsError
      // leads to the next candidate.
      return Started{candidate, run_tool(candidate, args, options)};
    } catch (const OsError& e) {
      if (failure) *failure = e.what();
    }
  }
  return std::nullopt;
}

std::string trimmed_out(const ProcessOutput& run) { return std::string(trim(workspace::utf8_lossy(run.out))); }

std::string limit_text() {
  // Whole seconds are shown as such: 60000 gives "60 s", while 1500 gives "1500 ms".
  const long long ms = g_time_limit_ms.load();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The other logged-in accounts of the GitHub host, in gh's order: those whose login is known,
// whose state is "success" and that are not the active one.
std::vector<std::string> other_accounts(const std::string& gh) {
  const std::string host = github_host();
  ProcessOutput listed = run_tool(gh, {"auth", "status", "--hostname", host, "--json", "hosts"}, tool_options({}));
  if (!listed.success()) return {};
  // The output may be no JSON or have another shape, so each level is checked before it is read. A
  // mismatch gives an empty list, which means no retry.
  const nlohmann::json status = nlohmann::json::parse(listed.out, nullptr, false);
  if (!status.is_object()) return {};
  auto hosts = status.find("hosts");
  if (hosts == status.end() || !hosts->is_object()) return {};
  auto accounts = hosts->find(host);
  if (accounts == hosts->end() || !accounts->is_array()) return {};
  std::vector<std::string> logins;
  for (const auto& account : *accounts) {
    if (!account.is_object()) continue;
    auto text = [&](const char* key) {
      auto it = account.find(key);
      return it != account.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto active = account.find("active");
    // A missing or non-boolean `active` counts as not active, so such an account is still tried.
    const bool is_active = active != account.end() && active->is_boolean() && active->get<bool>();
    const std::string login = text("login");
    if (login.empty() || text("state") != "success" || is_active) continue;
    logins.push_back(login);
  }
  return logins;
}

// The failed gh query `args` tried again with each other account's token.
std::optional<std::string> retry_with_accounts(const std::string& gh, const std::string& root,
                                               const std::vector<std::string>& args) {
  try {
    for (const std::string& login : other_accounts(gh)) {
      ProcessOutput token_run =
          run_tool(gh, {"auth", "token", "--hostname", github_host(), "--user", login}, tool_options({}));
      // A timeout ends the whole retry, since going on could cost another full time limit for each
      // account left. An ordinary failure only moves on to the next login.
      if (token_run.timed_out) return std::nullopt;
      if (!token_run.success()) continue;
      std::string token = trimmed_out(token_run);
      if (token.empty()) continue;
      ProcessOptions with_token = tool_options(root);
      // gh prefers GH_TOKEN to its stored login, so the query runs as the other account without
      // switching the active one.
      with_token.env = {{"GH_TOKEN", std::move(token)}};
      ProcessOutput retry = run_tool(gh, args, with_token);
      if (retry.success()) return trimmed_out(retry);
      if (retry.timed_out) return std::nullopt;
    }
  } catch (const OsError&) {
  }
  return std::nullopt;
}

}  // namespace

std::string_view provider_name(PrProvider provider) { return provider == PrProvider::GitHub ? "github" : "gitlab"; }

std::string github_host() {
  const char* set = std::getenv("ORVANE_GITHUB_HOST");
  // Lower-cased because it is searched for in lower-cased addresses, where a capital letter would
  // never match.
  return set && *set ? lower_case(set) : std::string("github.com");
}

std::optional<PrProvider> provider_of_remote(std::string_view remote) {
  const std::string lower = lower_case(remote);
  if (lower.find(github_host()) != std::string::npos) return PrProvider::GitHub;
  if (lower.find("gitlab") != std::string::npos) return PrProvider::GitLab;
  return std::nullopt;
}

std::optional<PrProvider> pr_provider(const std::string& root) {
  if (auto origin = git(root, {"remote", "get-url", "origin"}))
    if (auto provider = provider_of_remote(*origin)) return provider;
  // Outside a repository the listing is empty, the loop finds nothing and the result is none.
  const std::string listing = git(root, {"remote", "-v"}).value_or("");
  for (std::string_view line : split_lines(listing)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto provider = provider_of_remote(line)) return provider;
  }
  return std::nullopt;
}

std::vector<std::string> tool_candidates(std::string_view bin) {
  const std::string name(bin);
  return {name, "/home/linuxbrew/.linuxbrew/bin/" + name, "/usr/local/bin/" + name};
}

std::optional<std::string> run_cli(const std::string& root, std::string_view bin, const std::vector<std::string>& args) {
  auto started = start_tool(bin, args, tool_options(root));
  if (!started) return std::nullopt;
  if (started->run.success()) return trimmed_out(started->run);
  if (started->run.timed_out) return std::nullopt;
  // The size is tested before the arguments are indexed. "pr create" is left out because a repeat
  // could open a request under another account.
  if (bin != "gh" || args.size() < 2 || args[0] != "pr" || args[1] == "create") return std::nullopt;
  return retry_with_accounts(started->path, root, args);
}

GitOpResult run_cli_op(const std::string& root, std::string_view bin, const std::vector<std::string>& args) {
  ProcessOptions options = tool_options(root);
  // Keeps a git started by the tool from asking for credentials on the terminal, where it would
  // wait until the time limit.
  options.env = {{"GIT_TERMINAL_PROMPT", "0"}};
  std::string failure;
  auto started = start_tool(bin, args, options, &failure);
  if (!started) return {false, failure};
  if (started->run.timed_out) return {false, std::string(bin) + " timed out after " + limit_text()};
  // The output is returned for a failed run too, so the caller can show the tool's own complaint.
  return {started->run.success(), join_output(started->run.out, started->run.err)};
}

std::chrono::milliseconds cli_time_limit() { return std::chrono::milliseconds(g_time_limit_ms.load()); }

// A run already under way keeps the limit it started with.
void set_cli_time_limit(std::chrono::milliseconds limit) { g_time_limit_ms.store(limit.count()); }

}  // namespace orvane::git
