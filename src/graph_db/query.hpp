// The Cypher console: graphdb_query {cypher, root?} (frame Q) runs the text as given, one or more
// statements in order, and answers the last one's result as {columns, rows}, each value as
// value_to_json gives it; the first statement that fails ends it ("query failed: <engine
// message>"), and an unexpected failure while running or reading is "query crashed: <text>".
// Statements that install, load, update or remove engine extensions (native code fetched over
// the network and run inside this process) are refused before anything runs: "query failed:
// extensions cannot be installed or loaded here". Any other Cypher, writes and schema changes
// included, is the user's own; the schema routine runs again on the next framed command.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane::graph {

inline constexpr const char* kExtensionsRefused = "query failed: extensions cannot be installed or loaded here";

void register_query_command(Dispatcher& dispatcher);

}  // namespace orvane::graph
