// Opening a workspace's graph database, with recovery from interrupted writes and unreadable
// files, and the status record the front end reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "graph_db/engine.hpp"
#include "graph_db/state.hpp"

namespace orvane::graph {

struct GraphDbStatus {
  bool connected = false;
  std::optional<std::string> path;
  std::optional<std::uint64_t> nodeCount;
  std::optional<std::string> error;
  std::optional<std::string> recovered;
};

nlohmann::json to_json(const GraphDbStatus& status);

// Runs "RETURN 1" (failure: not ok) and, with `count`, counts the Note nodes (nothing when that
// fails or is not asked for).
std::pair<bool, std::optional<std::uint64_t>> probe(Connection& conn, bool count = true);

// Opens the database of `root`, or confirms that it is open. Never fails: problems are in the
// status. An interrupted reference write or an unreadable database is moved aside and the
// database rebuilt empty; an interrupted agent-mirror write empties the agent tables only; a
// database locked elsewhere is tried four times, 120 ms apart, and left untouched. A log left
// behind by a writer that did not close is replayed by the state's helper program in a child
// process first (log_check.hpp): an engine crash on it ends the child; the database is then
// tried without the log (as of its last checkpoint, the log kept aside) and only when that fails
// too moved aside like an unreadable one. Full opens of all states of the process run one at a time.
// Without `count`, a database already open answers without its node count (the commands that
// only need it open skip that read).
GraphDbStatus ensure_open(GraphDbState& state, std::string_view root, bool count = true);

// ensure_open without the count, then the status's error (or "graph db not open") as
// std::runtime_error unless it is connected.
void ensure_open_or_err(GraphDbState& state, std::string_view root);

// The status of whatever is open, opening nothing. Throws "connection failed: ..." when no
// connection can be made to the open database.
GraphDbStatus current_status(GraphDbState& state);

// Closes the open database; the status afterwards (the last path kept).
GraphDbStatus close_status(GraphDbState& state);

}  // namespace orvane::graph
