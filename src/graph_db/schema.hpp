// The tables of the workspace graph database, created and migrated on every fresh connection.
#pragma once

#include <optional>
#include <string>

#include "graph_db/engine.hpp"

namespace orvane::graph {

// Creates the ten node tables and six relationship tables that are missing and adds the columns
// that older databases lack (a failing ADD means the column is there). The agent tables are
// recreated empty when `rebuild_agent_tables` is set or when AgentNode had no `active` column.
// Returns the first failing step's message ("schema (Entity) failed: <engine message>"); steps
// before it stay applied. Idempotent on an up-to-date database.
std::optional<std::string> init_schema_impl(Connection& conn, bool rebuild_agent_tables);

}  // namespace orvane::graph
