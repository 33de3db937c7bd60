// Ending terminal sessions: one by one (a pane closed), the old ones of a reloaded page, those of
// a destroyed window, and all at the application's exit; and moving a session to another window.
//
// A session leaves the registry first; then its processes get SIGHUP, a short grace, and SIGKILL:
// the process group, the session's own child (through its pidfd, so a reused pid is never hit),
// every descendant in the process table and every process that still holds the session's
// terminal (a job started with setsid has left the tree but not the terminal). Descendants are
// signalled through pidfds opened when they were listed and checked against the listed start
// time, so a process that took a freed pid during the grace is left alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/managed_state.hpp"
#include "terminal/state.hpp"

namespace orvane::terminal {

using Sessions = std::vector<std::shared_ptr<TerminalSession>>;
using DataDir = std::optional<std::filesystem::path>;

// The application's data folder, where the snapshots are kept; none when it cannot be resolved.
DataDir application_data_dir();

// Ends the session (an unknown id is no error) and deletes its snapshot in any case.
void close_session(TerminalState& state, const DataDir& data_dir, std::string_view id);
// The window takes the session over, without a resize or a replay; an unknown id changes nothing.
void adopt_session(TerminalState& state, std::string_view id, const std::string& window);
// Ends the window's sessions created before `before_ms` (strictly) whose ids are not kept;
// snapshots stay as they are. Answers how many were ended.
std::size_t prune_sessions(TerminalState& state, const std::string& window, std::uint64_t before_ms,
                           const std::vector<std::string>& keep_ids);
// Writes the snapshots of the window's sessions, then ends them (in the background).
void close_window_sessions(TerminalState& state, const DataDir& data_dir, std::string_view label);
// Writes every session's snapshot, then ends them all on the calling thread; terminations still
// running elsewhere are waited for (up to a second).
void close_all_sessions(TerminalState& state, const DataDir& data_dir);

// Ends the removed sessions' processes on the calling thread; the grace is cut short once all
// of them have exited.
void terminate_sessions(Sessions sessions, std::chrono::milliseconds grace);
// The same with a 250 ms grace on a thread of its own; nothing for an empty list.
void terminate_sessions_async(Sessions sessions);

}  // namespace orvane::terminal

namespace orvane {
// The shell's hooks: a destroyed window's sessions end with it; at exit (after the graph database
// closed) every session does. Nothing happens while no `TerminalState` is registered.
void close_window_sessions(StateRegistry& states, std::string_view label);
void close_all_sessions(StateRegistry& states);
}  // namespace orvane
