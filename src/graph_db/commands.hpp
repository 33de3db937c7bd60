// The graph database's commands, all on the dispatcher's lane "graph": `graphdb_status` (the
// status of whatever is open, opening nothing), `graphdb_open` (`root`: opens that workspace's
// database; answers the status, never an error), `graphdb_close` (closes; the status afterwards,
// the last path kept), and the framed commands (graph_db/frame.hpp) of the note links and the
// Cypher console, with their input records `NodeDto` and `EdgeDto`, of the object types, of the
// whole ontology and of the analysed-document markers. The status is
// {connected, path, nodeCount, error, recovered}.
#pragma once

#include "lib/dispatcher.hpp"
#include "lib/lifecycle.hpp"

namespace orvane {

void register_graph_db_commands(Dispatcher& dispatcher);
// At exit the open database is closed (its log checkpointed), before the process ends.
void register_graph_db_lifecycle(Lifecycle& lifecycle);

}  // namespace orvane
