#include "graph_db/state.hpp"

namespace orvane {

void GraphDbState::close() noexcept {
  std::optional<Open> closing;
  {
    std::lock_guard lock(db_mutex);
    closing.swap(db);
  }
  // The connection must go before its database.
  if (closing) closing->conn.reset();
}

}  // namespace orvane
