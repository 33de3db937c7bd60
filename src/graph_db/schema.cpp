/*
 * Creates the graph database's tables and brings older ones up to the columns used now, by running
 * fixed lists of statements through one connection. The first list makes the note, entity, type
 * and agent tables, an optional drop and recreate of the agent pair follows, and the last list
 * makes the reference, state and log tables. The first required statement that fails ends the
 * work, and its text is the result; an empty result means success. Nothing here undoes the steps
 * already run, but a later call can repeat them, since tables that exist are skipped.
 */
#include "graph_db/schema.hpp"

namespace orvane::graph {

namespace {

// A null failure text makes the step optional: its error is dropped whatever the cause, so a
// CREATE should carry a text.
struct Step {
  const char* cypher;
  const char* failure;  // "<failure> failed: <engine message>"
};

// A node table comes before the relationship tables that name it. A column added later stands
// twice: on a new database the CREATE makes it and the ALTER fails harmlessly; on an old one the
// CREATE is skipped and the ALTER adds it.
constexpr Step kBefore[] = {
    {"CREATE NODE TABLE IF NOT EXISTS Note(path STRING, title STRING, PRIMARY KEY(path))", "schema (Note)"},
    {"CREATE REL TABLE IF NOT EXISTS LINKS_TO(FROM Note TO Note)", "schema (LINKS_TO)"},
    {"CREATE NODE TABLE IF NOT EXISTS Entity(id STRING, kind STRING, name STRING, type STRING, summary STRING, "
     "attrs STRING, docs STRING, objectType STRING, primaryKey STRING, props STRING, version INT64 DEFAULT 0, "
     "embedding STRING, inferredTypes STRING, PRIMARY KEY(id))",
     "schema (Entity)"},
    {"ALTER TABLE Entity ADD objectType STRING DEFAULT ''", nullptr},
    {"ALTER TABLE Entity ADD primaryKey STRING DEFAULT ''", nullptr},
    {"ALTER TABLE Entity ADD props STRING DEFAULT ''", nullptr},
    {"ALTER TABLE Entity ADD version INT64 DEFAULT 0", nullptr},
    {"ALTER TABLE Entity ADD embedding STRING DEFAULT ''", nullptr},
    {"ALTER TABLE Entity ADD inferredTypes STRING DEFAULT '[]'", nullptr},
    {"CREATE REL TABLE IF NOT EXISTS REL(FROM Entity TO Entity, predicate STRING, doc STRING)", "schema (REL)"},
    {"CREATE REL TABLE IF NOT EXISTS INFERRED_REL(FROM Entity TO Entity, predicate STRING, rule STRING)",
     "schema (INFERRED_REL)"},
    {"CREATE NODE TABLE IF NOT EXISTS ObjectType(apiName STRING, display STRING, icon STRING, primaryKey STRING, "
     "summary STRING, properties STRING, links STRING, actions STRING, docs STRING, superTypes STRING, "
     "equivalentTypes STRING, disjointTypes STRING, PRIMARY KEY(apiName))",
     "schema (ObjectType)"},
    {"ALTER TABLE ObjectType ADD superTypes STRING DEFAULT '[]'", nullptr},
    {"ALTER TABLE ObjectType ADD equivalentTypes STRING DEFAULT '[]'", nullptr},
    {"ALTER TABLE ObjectType ADD disjointTypes STRING DEFAULT '[]'", nullptr},
    {"CREATE NODE TABLE IF NOT EXISTS AgentNode(id STRING, label STRING, name STRING, at STRING, props STRING, "
     "active BOOL DEFAULT true, PRIMARY KEY(id))",
     "schema (AgentNode)"},
    {"CREATE REL TABLE IF NOT EXISTS AGENT_EDGE(FROM AgentNode TO AgentNode, rel STRING)", "schema (AGENT_EDGE)"},
};

// The relationship table goes first, because a node table cannot be dropped while one refers to
// it. Without IF EXISTS these steps need both tables present, which kBefore ensures. The
// definitions must stay equal to those in kBefore.
constexpr Step kAgentRebuild[] = {
    {"DROP TABLE AGENT_EDGE", "migrate agent edge table"},
    {"DROP TABLE AgentNode", "migrate agent node table"},
    {"CREATE NODE TABLE AgentNode(id STRING, label STRING, name STRING, at STRING, props STRING, "
     "active BOOL DEFAULT true, PRIMARY KEY(id))",
     "recreate agent node table"},
    {"CREATE REL TABLE AGENT_EDGE(FROM AgentNode TO AgentNode, rel STRING)", "recreate agent edge table"},
};

// An occurrence is a node between two resources, reached by HAS_REFERENCE and leaving by TARGETS,
// so its source and target have no columns. With no ALTER steps here, a column added to a CREATE
// would not reach an existing table.
constexpr Step kAfter[] = {
    {"CREATE NODE TABLE IF NOT EXISTS RefResource(id STRING, kind STRING, locator STRING, title STRING, "
     "state STRING, version STRING, lastSeenAt STRING, deletedAt STRING, PRIMARY KEY(id))",
     "schema (RefResource)"},
    {"CREATE NODE TABLE IF NOT EXISTS RefOccurrence(id STRING, targetLocator STRING, kind STRING, location STRING, "
     "policy STRING, state STRING, metadata STRING, PRIMARY KEY(id))",
     "schema (RefOccurrence)"},
    {"CREATE REL TABLE IF NOT EXISTS HAS_REFERENCE(FROM RefResource TO RefOccurrence)", "schema (HAS_REFERENCE)"},
    {"CREATE REL TABLE IF NOT EXISTS TARGETS(FROM RefOccurrence TO RefResource)", "schema (TARGETS)"},
    {"CREATE NODE TABLE IF NOT EXISTS MirrorState(kind STRING, signature STRING, PRIMARY KEY(kind))",
     "schema (MirrorState)"},
    {"CREATE NODE TABLE IF NOT EXISTS AnalyzedDoc(key STRING, kind STRING, relPath STRING, token STRING, at STRING, "
     "PRIMARY KEY(key))",
     "schema (AnalyzedDoc)"},
    {"CREATE NODE TABLE IF NOT EXISTS EditLog(id STRING, at STRING, invocation STRING, action STRING, "
     "objectType STRING, op STRING, targetId STRING, PRIMARY KEY(id))",
     "schema (EditLog)"},
    {"CREATE NODE TABLE IF NOT EXISTS OntologyViolation(id STRING, kind STRING, severity STRING, message STRING, "
     "subject STRING, predicate STRING, PRIMARY KEY(id))",
     "schema (OntologyViolation)"},
};

// Runs the steps in order; a step without a failure text may fail (an ALTER adding a column that
// exists).
template <std::size_t N>
std::optional<std::string> run(Connection& conn, const Step (&steps)[N]) {
  for (const auto& step : steps) {
    try {
      conn.query(step.cypher);
    } catch (const Error& e) {
      if (step.failure) return std::string(step.failure) + " failed: " + e.what();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> init_schema_impl(Connection& conn, bool rebuild_agent_tables) {
  if (auto error = run(conn, kBefore)) return error;
  // Succeeds only on an AgentNode table from before `active`: its rows are replaced with the rest.
  bool added_active = true;
  // A table kBefore has just created already has the column, so the ALTER fails and the flag turns
  // false.
  try {
    conn.query("ALTER TABLE AgentNode ADD active BOOL DEFAULT true");
  } catch (const Error&) {
    added_active = false;
  }
  if (added_active || rebuild_agent_tables) {
    if (auto error = run(conn, kAgentRebuild)) return error;
  }
  return run(conn, kAfter);
}

}  // namespace orvane::graph
