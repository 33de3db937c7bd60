/*
 * Runs the schema routine against real databases in temporary folders and reads the result back
 * through the same connection. The situations are a fresh database, one built from older table
 * definitions, a forced rebuild of the agent tables and a create that the engine rejects. Each
 * test makes its TempDir, Database and Connection in that order, since each needs the one before
 * it and destruction runs in reverse. Table names are compared as whole sets, so an unexpected
 * table fails a test just as a missing one does.
 */
#include "graph_db/schema.hpp"

#include <gtest/gtest.h>

#include <set>

#include "testing/temp_dir.hpp"

using orvane::graph::Connection;
using orvane::graph::Database;
using orvane::graph::init_schema_impl;
using orvane::testing_support::TempDir;

namespace {

// Collecting into a set makes the comparison with kTables independent of the order in which the
// engine lists the tables. Node and relationship tables come back from the same call.
std::set<std::string> tables(Connection& conn) {
  std::set<std::string> out;
  for (const auto& row : conn.query("CALL show_tables() RETURN name").rows()) out.insert(row["name"].get<std::string>());
  return out;
}

// The pattern is pasted into the MATCH as it stands, so it must be complete Cypher, such as
// "(a:AgentNode)" or "()-[r:REL]->()". A count without grouping gives one row even when nothing
// matches, which is why the first row is read without a check.
std::int64_t count(Connection& conn, const std::string& pattern) {
  return conn.query("MATCH " + pattern + " RETURN count(*) AS c").rows()[0]["c"].get<std::int64_t>();
}

// The relationship tables are LINKS_TO, REL, INFERRED_REL, AGENT_EDGE, HAS_REFERENCE and TARGETS;
// the other ten hold nodes. The tests compare for equality, so a table added to the schema or
// dropped from it has to be changed here too.
const std::set<std::string> kTables = {"Note",          "LINKS_TO",  "Entity",    "REL",         "INFERRED_REL",
                                       "ObjectType",    "AgentNode", "AGENT_EDGE", "RefResource", "RefOccurrence",
                                       "HAS_REFERENCE", "TARGETS",   "MirrorState", "AnalyzedDoc", "EditLog",
                                       "OntologyViolation"};

// Two nodes and one edge, so agents that were kept count 2 and recreated tables count 0. The
// statement does not mention `active`, so it runs on the old AgentNode without that column and
// shows the column's default on the new one. The ids are fixed, so on a table keyed by id a second
// call works only after the agents were emptied.
void add_agents(Connection& conn) {
  conn.query("CREATE (:AgentNode {id: 'a', label: 'Task', name: 'one'})-[:AGENT_EDGE {rel: 'next'}]->"
             "(:AgentNode {id: 'b', label: 'Task', name: 'two'})");
}

}  // namespace

TEST(GraphSchema, FreshDatabaseGetsSixteenTablesAndASecondRunChangesNothing) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  ASSERT_EQ(init_schema_impl(conn, false), std::nullopt);
  EXPECT_EQ(tables(conn), kTables);
  conn.query("CREATE (:Entity {id: 'obj:a', kind: 'object', name: 'A'})");
  add_agents(conn);
  // The rows added above tell a run that changes nothing from one that recreates tables: had the
  // agent tables been rebuilt, the agent count below would be 0.
  ASSERT_EQ(init_schema_impl(conn, false), std::nullopt);
  EXPECT_EQ(tables(conn), kTables);
  EXPECT_EQ(count(conn, "(a:AgentNode)"), 2);
  auto rows = conn.query("MATCH (e:Entity) RETURN e.version AS v, e.inferredTypes AS t, e.objectType AS o").rows();
  ASSERT_EQ(rows.size(), 1u);
  // Created by the current statement: defaults only where the table declares them.
  EXPECT_EQ(rows[0]["v"], 0);
  // These columns are null in a row created without them, while rows that were there before a
  // migration read "[]" and "" (see the next test), so a reader of the table can meet either form.
  EXPECT_TRUE(rows[0]["t"].is_null());
  EXPECT_TRUE(rows[0]["o"].is_null());
}

TEST(GraphSchema, OldDatabaseGainsColumnsAndNewAgentTables) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  // The statements of an older release: Entity, ObjectType and AgentNode without their later columns.
  conn.query("CREATE NODE TABLE Note(path STRING, title STRING, PRIMARY KEY(path))");
  conn.query("CREATE NODE TABLE Entity(id STRING, kind STRING, name STRING, type STRING, summary STRING, "
             "attrs STRING, docs STRING, PRIMARY KEY(id))");
  conn.query("CREATE REL TABLE REL(FROM Entity TO Entity, predicate STRING, doc STRING)");
  conn.query("CREATE NODE TABLE ObjectType(apiName STRING, display STRING, icon STRING, primaryKey STRING, "
             "summary STRING, properties STRING, links STRING, actions STRING, docs STRING, PRIMARY KEY(apiName))");
  conn.query("CREATE NODE TABLE AgentNode(id STRING, label STRING, name STRING, at STRING, props STRING, "
             "PRIMARY KEY(id))");
  conn.query("CREATE REL TABLE AGENT_EDGE(FROM AgentNode TO AgentNode, rel STRING)");
  conn.query("CREATE (:Note {path: 'a.md', title: 'A'})");
  conn.query("CREATE (:Entity {id: 'obj:a', kind: 'object', name: 'A'})-[:REL {predicate: 'knows', doc: '[]'}]->"
             "(:Entity {id: 'obj:b', kind: 'object', name: 'B'})");
  conn.query("CREATE (:ObjectType {apiName: 'Person', display: 'Person'})");
  add_agents(conn);

  // The rebuild flag is false, so the missing `active` column alone makes this run replace the
  // agent tables. The same run also creates the absent tables and widens Entity and ObjectType.
  ASSERT_EQ(init_schema_impl(conn, false), std::nullopt);
  EXPECT_EQ(tables(conn), kTables);
  auto entity = conn.query("MATCH (e:Entity {id: 'obj:a'}) RETURN e.objectType AS o, e.primaryKey AS k, "
                           "e.props AS p, e.version AS v, e.embedding AS m, e.inferredTypes AS t")
                    .rows();
  ASSERT_EQ(entity.size(), 1u);
  // The row is older than these columns, so each value is the default that the added column gave
  // to existing rows. Here inferredTypes is the text of an empty list, not null.
  EXPECT_EQ(entity[0], (nlohmann::json{{"o", ""}, {"k", ""}, {"p", ""}, {"v", 0}, {"m", ""}, {"t", "[]"}}));
  auto type = conn.query("MATCH (t:ObjectType) RETURN t.superTypes AS s, t.equivalentTypes AS e, t.disjointTypes AS d")
                  .rows();
  EXPECT_EQ(type[0], (nlohmann::json{{"s", "[]"}, {"e", "[]"}, {"d", "[]"}}));
  EXPECT_EQ(count(conn, "(a:AgentNode)"), 0);
  EXPECT_EQ(count(conn, "(n:Note)"), 1);
  // The relation was stored before Entity gained its columns; counting it shows that the table was
  // extended in place and not dropped and made again.
  EXPECT_EQ(count(conn, "()-[r:REL]->()"), 1);
  add_agents(conn);  // the new AgentNode has `active`, true by default
  EXPECT_EQ(conn.query("MATCH (a:AgentNode {id: 'a'}) RETURN a.active AS x").rows()[0]["x"], true);

  // Migrated once: a later run keeps the agents.
  ASSERT_EQ(init_schema_impl(conn, false), std::nullopt);
  EXPECT_EQ(count(conn, "(a:AgentNode)"), 2);
}

TEST(GraphSchema, RebuildFlagEmptiesOnlyTheAgentTables) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  ASSERT_EQ(init_schema_impl(conn, false), std::nullopt);
  // Fills tables outside the agent pair, relationships included, so that a rebuild reaching too
  // far shows up below as a count that is too low.
  conn.query("CREATE (:Note {path: 'a.md'})-[:LINKS_TO]->(:Note {path: 'b.md'})");
  conn.query("CREATE (:Entity {id: 'obj:a'})-[:REL {predicate: 'p'}]->(:Entity {id: 'obj:b'})");
  conn.query("CREATE (:RefResource {id: 'r'})-[:HAS_REFERENCE]->(:RefOccurrence {id: 'o'})");
  conn.query("CREATE (:MirrorState {kind: 'reference', signature: 's'})");
  add_agents(conn);
  // AgentNode already has `active` at this point, so only the flag can cause the recreation.
  ASSERT_EQ(init_schema_impl(conn, true), std::nullopt);
  EXPECT_EQ(count(conn, "(a:AgentNode)"), 0);
  EXPECT_EQ(count(conn, "()-[r:AGENT_EDGE]->()"), 0);
  EXPECT_EQ(count(conn, "(n:Note)"), 2);
  EXPECT_EQ(count(conn, "()-[r:LINKS_TO]->()"), 1);
  EXPECT_EQ(count(conn, "()-[r:REL]->()"), 1);
  EXPECT_EQ(count(conn, "()-[r:HAS_REFERENCE]->()"), 1);
  EXPECT_EQ(count(conn, "(m:MirrorState)"), 1);
}

TEST(GraphSchema, FailingCreateStopsWithItsStepAndEngineMessage) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  // A relationship table named like a later node table's source: REL cannot be made between
  // Entity nodes when "Entity" is a relationship table.
  conn.query("CREATE NODE TABLE Note(path STRING, title STRING, PRIMARY KEY(path))");
  conn.query("CREATE REL TABLE Entity(FROM Note TO Note)");
  // The Entity step reports no error although the name belongs to a relationship table. The run
  // stops at REL, the step that needs Entity as a node table, and so the expected message names
  // REL.
  auto error = init_schema_impl(conn, false);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("schema (REL) failed: ", 0), 0u) << *error;
  // A message longer than the prefix shows that the engine's own text was appended; its wording is
  // left open.
  EXPECT_GT(error->size(), std::string("schema (REL) failed: ").size());
}
