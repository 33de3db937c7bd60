// Recognising the coding-agent CLIs (claude, codex) in command lines, and the conversation ids
// they keep in their session logs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::terminal {

// "claude" or "codex" for one program word: by its base name, or a path inside the agent's own
// install ("/claude-code/", "/claude/versions/", "/codex/"). Case-sensitive.
std::optional<std::string> path_agent(std::string_view word);
// The agent a command line runs: its program, after an "env", or the first agent script of a
// bun, node or deno.
std::optional<std::string> command_agent(std::string_view command);
// The value of `name` in the arguments ("--name value" or "--name=value"); none when the option is
// last or followed by another option.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name);
// The conversation a new session resumes, from the arguments it was started with.
std::optional<std::string> resume_id_in_args(const std::optional<std::string>& agent,
                                             const std::vector<std::string>& args);
// The folder without its trailing "/" and "\"; letter case is kept (folders differing only in
// case are different folders here).
std::string normalized_cwd(std::string_view cwd);

// One agent session log.
struct LogCandidate {
  std::string id;
  std::string cwd;
  std::uint64_t started_ms = 0;   // creation time, else modification time
  std::uint64_t modified_ms = 0;  // 0 when unavailable
};

// codex: "*.jsonl" up to 5 levels below `sessions_dir` whose first line is a "session_meta".
std::vector<LogCandidate> codex_candidates(const std::filesystem::path& sessions_dir);
// claude: "*.jsonl" up to 3 levels below `projects_dir` (outside "subagents" folders), the id and
// folder from their first 256 lines, the id defaulting to the file's name.
std::vector<LogCandidate> claude_candidates(const std::filesystem::path& projects_dir);

// The log for a session started at `created_ms` in `cwd`: among unclaimed candidates of that
// folder, the one started nearest to it within 60 s (the first of equals), else the most recently
// modified (the last of equals).
std::optional<std::string> choose_log(const std::vector<LogCandidate>& candidates, std::string_view cwd,
                                      std::uint64_t created_ms, const std::set<std::string, std::less<>>& claimed);

}  // namespace orvane::terminal
