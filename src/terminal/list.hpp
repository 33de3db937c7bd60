// The session listing: which agent CLI runs in each session, whether it is at work, and the
// agent's conversation id, matched from the agents' session logs by folder and start time.
//
// The registry's lock is held only to read the sessions and to record matched ids; the process
// table and the log folders are read without it, so input and new sessions never wait for a scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/state.hpp"

namespace orvane::terminal {

struct SessionStatus {
  std::string id;
  std::uint32_t pid = 0;
  std::optional<std::string> agent;
  bool active = false;  // an agent, and a sign of work less than 2,501 ms ago
  std::optional<std::string> resume_session_id;
};

// One row per session, in id order; none (and no process listing) while there are no sessions.
std::vector<SessionStatus> list_sessions(TerminalState& state);

}  // namespace orvane::terminal
