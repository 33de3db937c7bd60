/*
 * Sets the default hooks of the graph state, closes the open database under its lock and tells
 * whether the latest recovery concerned a given path.
 */
#include "graph_db/state.hpp"

#include <cstdio>
#include <thread>

#include "graph_db/log_check.hpp"

namespace orvane {

GraphDbState::GraphDbState()
    : warn([](const std::string& message) { std::fprintf(stderr, "orvane graph db: %s\n", message.c_str()); }),
      retry_sleep([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }),
      log_check_program(graph::default_log_check_program()) {}

void GraphDbState::close() noexcept {
  // Closed under the lock, so that whoever takes it next finds the file free.
  std::lock_guard lock(db_mutex);
  db.reset();
  // The flag speaks for the database just dropped; left true, it would vouch for a database whose
  // schema was not yet checked.
  schema_ready = false;
}

std::optional<std::string> GraphDbState::recovered_for(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::lock_guard lock(last_recovery_mutex);
  if (last_recovery && last_recovery->first == *path) return last_recovery->second;
  return std::nullopt;
}

}  // namespace orvane
