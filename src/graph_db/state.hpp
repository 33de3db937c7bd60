// The graph feature's managed state: the one open workspace database, the path it was opened at
// and the last recovery that moved database files aside, each behind its own mutex.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "graph_db/engine.hpp"

namespace orvane {

class GraphDbState {
 public:
  // Lock order where nested: command_mutex, (the process-wide full-open mutex), db_path_mutex,
  // db_mutex, last_recovery_mutex.

  // Held by every command that may change which database is open: graphdb_open, graphdb_close,
  // and a graph command that names its root, across the open of that root and its body, so that
  // no command's database is switched under it.
  std::mutex command_mutex;

  std::mutex db_path_mutex;
  // The database last opened: set by a successful open, cleared when a full open starts, kept by
  // close.
  std::optional<std::string> db_path;

  std::mutex db_mutex;  // "the database lock": held while the open database is used
  std::unique_ptr<graph::Database> db;
  // Under db_mutex: the schema routine has succeeded on the open database. Cleared whenever a
  // database is opened or closed, and after every free Cypher query.
  bool schema_ready = false;

  std::mutex last_recovery_mutex;
  // (database path, moved-to path) of the last recovery in this process that moved files aside.
  std::optional<std::pair<std::string, std::string>> last_recovery;

  // Where the open procedure's warnings go (standard error unless replaced).
  std::function<void(const std::string&)> warn;
  // The pause between two open attempts that met a transient failure.
  std::function<void(std::chrono::milliseconds)> retry_sleep;
  // The helper that replays a log left behind by a killed writer in a child process before this
  // process opens the database (see log_check.hpp); orvane-graph-check beside the executable
  // unless replaced. Empty: the log is replayed in this process.
  std::string log_check_program;

  // Reference projections sent in pieces (graphdb_stage_reference_rows), per root, until the
  // ingest that names their stage takes them; what a stage holds is the mirror's own
  // (graph_db/reference_mirror.cpp).
  std::mutex reference_stages_mutex;
  std::map<std::string, std::shared_ptr<void>> reference_stages;

  GraphDbState();

  // Drops the open database, which closes it; nothing happens when none is open. Cannot fail.
  void close() noexcept;

  // The moved-to path of the last recovery when it was of the database at `path`.
  std::optional<std::string> recovered_for(const std::optional<std::string>& path);
};

}  // namespace orvane
