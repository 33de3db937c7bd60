/*
 * Builds the listing in three passes: the sessions are copied out under the lock, processes and
 * logs are read without it, and ids are matched and recorded with it held again. The process rows
 * decide a session's agent, the agent decides which log folder to scan, and the logs offer the
 * conversation id. Entries hold shared pointers, so a session that ends during the scan stays
 * valid but must be checked against the registry again.
 */
#include "terminal/list.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "terminal/agents.hpp"
#include "terminal/processes.hpp"
#include "terminal/session.hpp"
#include "terminal/sessions.hpp"

namespace orvane::terminal {

namespace {

constexpr std::uint64_t kActiveMs = 2501;

struct Entry {
  std::shared_ptr<TerminalSession> session;
  bool running = false;
  std::optional<std::string> agent;
  // Starts as "has no conversation id yet" and is narrowed later to running sessions with a folder
  // and a known agent.
  bool needs_log = false;
  std::optional<std::vector<LogCandidate>> candidates;  // the logs of the session's folder
};

// The agent at work in the session: the first one met below its child (breadth-first), else the
// child's own command, else the program it was started with.
std::optional<std::string> detect_agent(const std::vector<ProcessRow>& rows,
                                        const std::unordered_map<std::uint32_t, std::vector<std::size_t>>& children,
                                        const TerminalSession& s) {
  // The queue grows while it is walked, hence the index instead of iterators. `queued` admits a
  // pid once, so a cycle in the parent links cannot keep the loop going.
  std::vector<std::uint32_t> queue{s.pid};
  std::set<std::uint32_t> queued{s.pid};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    auto it = children.find(queue[i]);
    if (it == children.end()) continue;
    for (std::size_t row : it->second) {
      if (auto agent = command_agent(rows[row].command)) return agent;
      if (queued.insert(rows[row].pid).second) queue.push_back(rows[row].pid);
    }
  }
  for (const auto& r : rows) {
    if (r.pid != s.pid) continue;
    if (auto agent = command_agent(r.command)) return agent;
    break;
  }
  return s.agent;
}

}  // namespace

std::vector<SessionStatus> list_sessions(TerminalState& state) {
  const std::uint64_t now = detail::now_ms();
  std::vector<Entry> entries;
  {
    std::lock_guard lock(state.mutex);
    if (state.sessions.empty()) return {};
    for (const auto& [id, s] : state.sessions) entries.push_back({s, false, std::nullopt, !s->resume_session_id, std::nullopt});
  }

  // Without the lock: the process table and the logs.
  const auto rows = process_rows();
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> children;
  // Row indexes, not pids, so that detect_agent can read a child's command without a search.
  for (std::size_t i = 0; i < rows.size(); ++i) children[rows[i].ppid].push_back(i);
  // One scan per log folder, however many sessions share it, its logs grouped by their folder.
  using ByFolder = std::unordered_map<std::string, std::vector<LogCandidate>>;
  std::map<std::pair<std::string, std::filesystem::path>, ByFolder> scans;
  for (auto& e : entries) {
    e.running = e.session->running();  // the fields below are set before the child runs
    if (!e.running) continue;
    const TerminalSession& s = *e.session;
    e.agent = s.pid > 0 ? detect_agent(rows, children, s) : s.agent;
    e.needs_log = e.needs_log && s.cwd && (e.agent == "claude" || e.agent == "codex");
    if (!e.needs_log) continue;
    const auto& dir = *e.agent == "codex" ? s.codex_sessions_dir : s.claude_projects_dir;
    auto key = std::pair{*e.agent, dir};
    // The agent is part of the key because the two readers take different candidates from a
    // folder, even if both were pointed at the same one.
    auto found = scans.find(key);
    if (found == scans.end()) {
      ByFolder by_folder;
      for (auto& c : *e.agent == "codex" ? codex_candidates(dir) : claude_candidates(dir))
        by_folder[normalized_cwd(c.cwd)].push_back(std::move(c));
      found = scans.emplace(key, std::move(by_folder)).first;
    }
    auto logs = found->second.find(normalized_cwd(*s.cwd));
    // Copied, not moved: other sessions in the same folder look up the same list.
    e.candidates = logs == found->second.end() ? std::vector<LogCandidate>{} : logs->second;
  }

  std::vector<SessionStatus> out;
  std::lock_guard lock(state.mutex);
  std::set<std::string, std::less<>> claimed;
  // Gathered afresh, so ids recorded or sessions added during the scan count as claimed too.
  for (const auto& [id, s] : state.sessions)
    if (s->resume_session_id) claimed.insert(*s->resume_session_id);
  for (auto& e : entries) {
    TerminalSession& s = *e.session;
    auto it = state.sessions.find(s.id);
    // Comparing pointers also drops a session whose id now belongs to a new one.
    if (it == state.sessions.end() || it->second != e.session) continue;  // ended meanwhile
    // The id is tested again because another listing may have recorded one since the first pass.
    if (e.candidates && !s.resume_session_id) {
      if (auto id = choose_log(*e.candidates, *s.cwd, s.created_ms, claimed)) {
        s.resume_session_id = id;
        claimed.insert(*id);
      }
    }
    SessionStatus row{s.id, e.running ? s.pid : 0, e.agent, false, s.resume_session_id};
    if (e.running) {
      const std::uint64_t work = s.work_ms.load(std::memory_order_relaxed);
      // Work stamped after `now` was taken counts as 0 ms ago; the unsigned subtraction would
      // otherwise wrap to a huge age and show a busy session as idle. With now at 10000, work at
      // 7500 is active and work at 7499 is not.
      row.active = e.agent.has_value() && (now > work ? now - work : 0) < kActiveMs;
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace orvane::terminal
