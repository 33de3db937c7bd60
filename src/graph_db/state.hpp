#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "graph_db/engine.hpp"

namespace orvane {

// The workspace graph database that is open, if any: the database with its connection, the path
// it was opened at and the record of the last crash recovery, each behind its own mutex.
class GraphDbState {
 public:
  struct Open {
    std::unique_ptr<graph::Database> db;
    std::unique_ptr<graph::Connection> conn;
  };

  std::mutex db_mutex;
  std::optional<Open> db;
  std::mutex path_mutex;
  std::optional<std::string> path;
  std::mutex recovery_mutex;
  std::optional<nlohmann::json> recovery;

  // Drops the open database, which closes it; nothing happens when none is open. Cannot fail.
  void close() noexcept;
};

}  // namespace orvane
