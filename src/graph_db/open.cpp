/*
 * Opens a workspace's database file, repairs or replaces it when needed, and answers with a status
 * record. ensure_open tries already_open first; failing that it takes full_open_mutex, closes what
 * the state holds, acts on a write marker and calls open_attempt, moving an unreadable file aside
 * for a second go. The state receives the database, its path and the recovery only after an
 * attempt has produced a database, each under its own mutex. already_open is the one function here
 * that holds two of them, path before database.
 */
#include "graph_db/open.hpp"

#include <filesystem>
#include <stdexcept>

#include "graph_db/files.hpp"
#include "graph_db/log_check.hpp"
#include "graph_db/schema.hpp"

namespace orvane::graph {

namespace fs = std::filesystem;

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(120);
constexpr int kRetries = 3;
constexpr const char* kRebuildFailed = " (재생성 후에도 실패)";

// The engine's file lock keeps other processes out, not this one: two open procedures at once
// could put two database objects on one file. All full opens wait for this.
std::mutex full_open_mutex;

bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Once open_attempt returns, db is set exactly when error and panic are both empty. ok is
// separate: a database whose schema ran but whose RETURN 1 failed has db set, ok false and no
// error.
struct Attempt {
  std::unique_ptr<Database> db;
  bool ok = false;
  std::optional<std::uint64_t> count;
  std::optional<std::string> error;  // a failure the engine reported
  std::optional<std::string> panic;  // the engine failed unexpectedly (an exception of its own)
};

// A log left behind by a writer that did not close is replayed by the helper first: when the
// engine crashes on it, also padded and also without it, that ends the helper and this attempt
// reports a panic (the file is then moved aside like any unreadable one). When the helper opened
// it, the log is folded in (or, when only the database without it opened, kept aside) and the
// open below has nothing to replay; when the engine refused it, the open below says why.
std::optional<std::string> replay_left_log(GraphDbState& state, const fs::path& path) {
  if (state.log_check_program.empty() || !has_pending_log(path)) return std::nullopt;
  auto check = replay_log_in_child(state.log_check_program, path);
  const std::string text = path_text(path);
  switch (check.outcome) {
    case LogCheck::Outcome::crashed:
      // Comes out as a panic, not an error, so ensure_open does not retry it and goes straight to
      // moving the files.
      return "the engine crashed replaying the log of " + text + " (" + check.detail + ")";
    case LogCheck::Outcome::unavailable:
      state.warn("graph db at " + text + " has a log left by an unclean exit and " + state.log_check_program +
                 " could not be started (" + check.detail + "); replaying it in this process");
      break;
    case LogCheck::Outcome::replayed:
      if (check.padded) {
        state.warn("graph db at " + text +
                   " has a log whose torn last record crashed the engine; replayed it padded to a whole page");
      }
      break;
    case LogCheck::Outcome::without_log:
      state.warn("graph db at " + text + " has a log that crashed the engine (" + check.detail + ")" +
                 (check.padded ? ", also padded to a whole page" : "") +
                 "; opened the database as of its last checkpoint and kept the log at " + check.set_aside);
      break;
    case LogCheck::Outcome::refused:
      break;
  }
  return std::nullopt;
}

Attempt open_attempt(GraphDbState& state, const fs::path& path, bool rebuild_agent_tables) {
  Attempt out;
  if (auto crash = replay_left_log(state, path)) {
    out.panic = std::move(crash);
    return out;
  }
  try {
    try {
      out.db = std::make_unique<Database>(path.string());
    } catch (const Error& e) {
      out.error = std::string("open failed: ") + e.what();
      return out;
    }
    std::optional<Connection> conn;
    try {
      conn.emplace(*out.db);
    } catch (const Error& e) {
      out.error = std::string("connection failed: ") + e.what();
    }
    if (!out.error) out.error = init_schema_impl(*conn, rebuild_agent_tables);
    if (!out.error) std::tie(out.ok, out.count) = probe(*conn);
  } catch (const std::exception& e) {
    out.panic = e.what();
  } catch (...) {
    out.panic = "panic";
  }
  // The connection ended with the try block, so the database can go now. It has to be closed
  // before ensure_open tries the file again or moves it.
  if (out.error || out.panic) out.db.reset();
  return out;
}

// The fast path: the open database is the one asked for and answers.
std::optional<GraphDbStatus> already_open(GraphDbState& state, const std::string& text, const fs::path& marker,
                                          bool count) {
  std::lock_guard path_lock(state.db_path_mutex);
  std::lock_guard db_lock(state.db_mutex);
  // A marker sends even a healthy open database through the full open, where interrupted writes
  // are dealt with.
  if (state.db_path != text || regular_file(marker) || !state.db) return std::nullopt;
  try {
    Connection conn(*state.db);
    auto [ok, notes] = probe(conn, count);
    if (!ok) return std::nullopt;
    return GraphDbStatus{true, text, notes, std::nullopt, state.recovered_for(text)};
  } catch (...) {
    return std::nullopt;
  }
}

std::string or_nothing(const std::optional<std::string>& moved) { return moved.value_or("<nothing to move>"); }

}  // namespace

nlohmann::json to_json(const GraphDbStatus& status) {
  auto opt = [](const auto& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return {{"connected", status.connected},
          {"path", opt(status.path)},
          {"nodeCount", opt(status.nodeCount)},
          {"error", opt(status.error)},
          {"recovered", opt(status.recovered)}};
}

std::pair<bool, std::optional<std::uint64_t>> probe(Connection& conn, bool with_count) {
  // Only engine errors mean not ok; other exceptions pass to the caller, where open_attempt
  // records a panic and already_open falls back to the full open.
  try {
    conn.query("RETURN 1");
  } catch (const Error&) {
    return {false, std::nullopt};
  }
  std::optional<std::uint64_t> count;
  if (!with_count) return {true, count};
  try {
    auto result = conn.query("MATCH (n:Note) RETURN count(n) AS c");
    std::vector<nlohmann::json> row;
    if (result.next(row) && !row.empty() && row[0].is_number_integer()) {
      // A signed count is clamped before the cast, so -1 gives 0 and not a huge number; an
      // unsigned one is taken as it is.
      count = row[0].is_number_unsigned() ? row[0].get<std::uint64_t>()
                                          : static_cast<std::uint64_t>(std::max<std::int64_t>(0, row[0].get<std::int64_t>()));
    }
  } catch (const Error&) {
  }
  return {true, count};
}

GraphDbStatus ensure_open(GraphDbState& state, std::string_view root, bool count) {
  const fs::path path = resolve_db_path(root);
  const std::string text = path_text(path);
  const fs::path marker = write_marker_path(path);
  if (auto open = already_open(state, text, marker, count)) return *open;

  std::lock_guard full_open(full_open_mutex);
  // Another caller may have opened this very database while this one waited.
  if (auto open = already_open(state, text, marker, count)) return *open;

  const bool marked = regular_file(marker);
  // Only this exact operation spares the ontology. A marker naming anything else, or nothing
  // readable, takes the recover_interrupted_write branch below.
  const bool agent_write = marked && interrupted_write_operation(path) == kAgentMirrorWrite;

  state.close();
  {
    // close leaves the path in place, so it is cleared here; if the open fails, the state then
    // names no database rather than the previous one.
    std::lock_guard lock(state.db_path_mutex);
    state.db_path.reset();
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // A directory at the database's own path is deleted with its contents and not reported as
  // recovered. A link to a directory is left, since symlink_status does not follow it.
  if (fs::is_directory(fs::symlink_status(path, ec))) fs::remove_all(path, ec);

  std::optional<std::string> moved;
  if (marked && !agent_write) {
    moved = recover_interrupted_write(path);
    state.warn("graph db at " + text + " had an interrupted native write; moved it to " + or_nothing(moved) +
               " and rebuilt empty");
  } else if (agent_write) {
    state.warn("graph db at " + text +
               " had an interrupted agent-mirror write; rebuilding only AgentNode/AGENT_EDGE and preserving the ontology");
  }

  Attempt attempt = open_attempt(state, path, agent_write);
  // Retries follow the first attempt: with 3 of them a file that stays locked is tried 4 times
  // with 3 pauses, 360 ms in all. A panic leaves error empty and so ends the loop at once.
  for (int retry = 0; retry < kRetries && attempt.error && is_transient_open_error(*attempt.error, path); ++retry) {
    state.retry_sleep(kRetryPause);
    attempt = open_attempt(state, path, agent_write);
  }

  // Nothing is stored; a failure after files were moved aside says so.
  auto failed = [&](std::string error, bool suffix = true) {
    if (moved && suffix) error += kRebuildFailed;
    return GraphDbStatus{false, text, std::nullopt, std::move(error), moved};
  };
  // Must come before the quarantine below: a file still held elsewhere is in use, not damaged, and
  // must not be moved.
  if (attempt.error && is_transient_open_error(*attempt.error, path)) return failed(*attempt.error);
  if (!attempt.db) {
    std::string failure = attempt.panic ? "panic: " + *attempt.panic : *attempt.error;
    auto quarantined = quarantine_db_artifacts(path);
    // When the marker branch has already moved the original files, that first copy stays the one
    // reported, not this later one.
    if (!moved) moved = quarantined;
    state.warn("graph db at " + text + " is unreadable (" + failure + "); moved to " + or_nothing(moved) +
               " and rebuilt empty — its ontology must be re-analyzed");
    attempt = open_attempt(state, path, agent_write);
    if (attempt.panic) return failed("graph db open panicked: " + *attempt.panic, false);
    if (attempt.error) return failed(*attempt.error);
  }

  if (agent_write) {
    // The marker goes only after the agent tables were rebuilt, so an open refused by a lock
    // leaves it for the next try. If it cannot be cleared, the new database is closed and not
    // stored.
    if (auto error = finish_db_write(marker)) {
      attempt.db.reset();
      return failed(*error);
    }
  }
  {
    // The database goes in before its path: a caller looking between the two finds no path, misses
    // the fast path and waits for full_open_mutex.
    std::lock_guard lock(state.db_mutex);
    state.db = std::move(attempt.db);
    state.schema_ready = false;
  }
  {
    std::lock_guard lock(state.db_path_mutex);
    state.db_path = text;
  }
  if (moved) {
    std::lock_guard lock(state.last_recovery_mutex);
    state.last_recovery = {text, *moved};
  }
  // Read from the state, not from moved, so a plain reopen still reports an earlier recovery of
  // this database.
  return GraphDbStatus{attempt.ok, text, attempt.count, std::nullopt, state.recovered_for(text)};
}

void ensure_open_or_err(GraphDbState& state, std::string_view root) {
  auto status = ensure_open(state, root, false);
  if (!status.connected) throw std::runtime_error(status.error.value_or("graph db not open"));
}

GraphDbStatus current_status(GraphDbState& state) {
  std::optional<std::string> path;
  {
    std::lock_guard lock(state.db_path_mutex);
    path = state.db_path;
  }
  GraphDbStatus status{false, path, std::nullopt, std::nullopt, state.recovered_for(path)};
  // Held through the probe, so that ensure_open cannot swap the database out under the connection.
  std::lock_guard lock(state.db_mutex);
  if (state.db) {
    std::optional<Connection> conn;
    try {
      conn.emplace(*state.db);
    } catch (const Error& e) {
      throw std::runtime_error(std::string("connection failed: ") + e.what());
    }
    std::tie(status.connected, status.nodeCount) = probe(*conn);
  }
  return status;
}

GraphDbStatus close_status(GraphDbState& state) {
  state.close();
  std::optional<std::string> path;
  {
    std::lock_guard lock(state.db_path_mutex);
    path = state.db_path;
  }
  return GraphDbStatus{false, path, std::nullopt, std::nullopt, state.recovered_for(path)};
}

}  // namespace orvane::graph
