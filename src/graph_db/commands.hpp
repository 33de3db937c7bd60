// The graph database's own commands: `graphdb_status` (the status of whatever is open, opening
// nothing), `graphdb_open` (`root`: opens that workspace's database; answers the status, never
// an error) and `graphdb_close` (closes; the status afterwards, the last path kept). The status
// is {connected, path, nodeCount, error, recovered}.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_graph_db_commands(Dispatcher& dispatcher);

}  // namespace orvane
