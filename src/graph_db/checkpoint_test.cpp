// Checkpoints after relationship deletes, on the ontology's tables and with the ontology writes
// benchmark's direct statements (an ingest's entity and relation MERGEs, the clean-up that
// deletes the new entities with their relations), without the checkpoints the commands end with.
//
// A checkpoint that finds nothing to write in a node group whose relations were all inserted and
// deleted since the last one returns early, leaving the deleted rows marked invalid in the
// group's in-memory index; the engine as released then took such a marker for a row in the next
// checkpoint and crashed (setup/lbug/csr-stale-rows.patch guards those look-ups).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_db/engine.hpp"
#include "graph_db/schema.hpp"
#include "graph_db/sources.hpp"
#include "testing/temp_dir.hpp"

using nlohmann::json;
using orvane::graph::Connection;
using orvane::graph::Database;
using orvane::testing_support::TempDir;

namespace {

constexpr int kSeed = 2000;   // entities (and relations) checkpointed before the rounds
constexpr int kBatch = 100;   // entities per ingest; 3 x kBatch relations among them

std::int64_t count(Connection& conn, const std::string& cypher) {
  return conn.query(cypher).rows()[0]["c"].get<std::int64_t>();
}

std::string id(int i) { return "obj:e" + std::to_string(i); }
std::string new_id(int round, int i) { return "new:" + std::to_string(round) + ":" + std::to_string(i); }

// The first column of the first row as text ("" without a row or for null).
std::string first_text(orvane::graph::Result result) {
  std::vector<json> row;
  return result.next(row) && !row.empty() && row[0].is_string() ? row[0].get<std::string>() : "";
}

// The ingest's statements, as the benchmark's direct side runs them (embeddings left out).
void ingest_directly(Connection& conn, int round) {
  const orvane::graph::OntologySource source{"note", "notes/bench.md", "Bench"};
  auto read = conn.prepare("MATCH (e:Entity {id: $id}) RETURN e.docs");
  auto upsert = conn.prepare(
      "MERGE (e:Entity {id: $id}) ON CREATE SET e.kind=$kind, e.name=$name, e.type=$type, e.summary=$summary, "
      "e.attrs=$attrs, e.docs=$docs ON MATCH SET e.name=$name, e.type=$type, e.summary=$summary, e.attrs=$attrs, "
      "e.docs=$docs");
  for (int i = 0; i < kBatch; ++i) {
    const auto stored = first_text(conn.execute(read, {{"id", new_id(round, i)}}));
    conn.execute(upsert, {{"id", new_id(round, i)},
                          {"kind", i % 5 ? "object" : "activity"},
                          {"name", "Pump station " + std::to_string(i)},
                          {"type", "Equipment"},
                          {"summary", "A pump"},
                          {"attrs", ""},
                          {"docs", orvane::graph::merge_source_json(stored, source)}});
  }
  auto rel_read = conn.prepare("MATCH (a:Entity {id: $s})-[r:REL {predicate: $p}]->(b:Entity {id: $t}) RETURN r.doc");
  auto rel_upsert = conn.prepare(
      "MATCH (a:Entity {id: $s}), (b:Entity {id: $t}) MERGE (a)-[r:REL {predicate: $p}]->(b) ON CREATE SET "
      "r.doc=$docs ON MATCH SET r.doc=$docs");
  for (int k = 0; k < 3 * kBatch; ++k) {
    const json params = {{"s", new_id(round, k % kBatch)},
                         {"t", new_id(round, (k * 7 + 1) % kBatch)},
                         {"p", k % 2 ? "feeds" : "near"}};
    json with_docs = params;
    with_docs["docs"] = orvane::graph::merge_source_json(first_text(conn.execute(rel_read, params)), source);
    conn.execute(rel_upsert, with_docs);
  }
}

class GraphCheckpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(orvane::graph::init_schema_impl(conn, false), std::nullopt);
    conn.query("UNWIND range(0, " + std::to_string(kSeed - 1) +
               ") AS i CREATE (:Entity {id: 'obj:e' + CAST(i AS STRING), kind: 'object', name: 'Entity', docs: "
               "'[{\"kind\":\"note\",\"ref\":\"notes/a.md\",\"title\":\"A\"}]'})");
    auto link = conn.prepare(
        "UNWIND $rows AS r MATCH (a:Entity {id: r.s}), (b:Entity {id: r.t}) CREATE (a)-[:REL {predicate: 'feeds', doc: "
        "'[]'}]->(b)");
    json rows = json::array();
    for (int i = 0; i < kSeed; ++i) rows.push_back({{"s", id(i)}, {"t", id((i * 7 + 1) % kSeed)}});
    conn.execute(link, {{"rows", rows}});
    conn.query("CHECKPOINT");  // the seed's relations are on disk; what follows is held in memory
  }

  TempDir dir;
  Database db{dir.path() + "/graph"};
  Connection conn{db};
};

}  // namespace

// Rounds of ingest and clean-up, each followed by a checkpoint: every checkpoint after the first
// round meets the rows the one before left marked. The graph afterwards is the seed alone.
TEST_F(GraphCheckpoint, IngestsDeletedBeforeEachCheckpointLeaveTheSeed) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ingest_directly(conn, round);
    EXPECT_EQ(count(conn, "MATCH (e:Entity) WHERE e.id STARTS WITH 'new:' RETURN count(e) AS c"), kBatch);
    conn.query("MATCH (e:Entity) WHERE e.id STARTS WITH 'new:' DETACH DELETE e");
    conn.query("CHECKPOINT");
  }
  conn.query("CHECKPOINT");  // one with nothing new at all
  EXPECT_EQ(count(conn, "MATCH (e:Entity) RETURN count(e) AS c"), kSeed);
  EXPECT_EQ(count(conn, "MATCH ()-[r:REL]->() RETURN count(r) AS c"), kSeed);
  auto rows = conn.query("MATCH (a:Entity {id: 'obj:e3'})-[r:REL]->(b:Entity) RETURN b.id AS b, r.predicate AS p").rows();
  EXPECT_EQ(rows, json::array({{{"b", id(22)}, {"p", "feeds"}}}));
}

// Relations between entities that stay, created and deleted again (an object edit's
// createRelation, then its deleteRelation) before a checkpoint: the next checkpoint, a new
// relation of the same entity, reads of its relations and a reopen see only what is there.
TEST_F(GraphCheckpoint, RelationsDeletedBetweenStayingEntitiesBeforeACheckpoint) {
  auto create = conn.prepare(
      "MATCH (a:Entity {id: $s}), (b:Entity {id: $t}) MERGE (a)-[r:REL {predicate: $p}]->(b) ON CREATE SET r.doc=''");
  auto remove = conn.prepare("MATCH (a:Entity {id: $s})-[r:REL {predicate: $p}]->(b:Entity {id: $t}) DELETE r");
  for (int i = 0; i < 10; ++i) conn.execute(create, {{"s", id(i)}, {"t", id(i + 100)}, {"p", "near"}});
  conn.query("CHECKPOINT");  // these ten go to disk as well
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 20; i < 30; ++i) conn.execute(create, {{"s", id(i)}, {"t", id(i + 100)}, {"p", "near"}});
    for (int i = 20; i < 30; ++i) conn.execute(remove, {{"s", id(i)}, {"t", id(i + 100)}, {"p", "near"}});
    conn.query("CHECKPOINT");
    EXPECT_EQ(count(conn, "MATCH (a:Entity {id: 'obj:e20'})-[r:REL]->() RETURN count(r) AS c"), 1);  // its seed relation
    EXPECT_EQ(count(conn, "MATCH ()-[r:REL {predicate: 'near'}]->() RETURN count(r) AS c"), 10);
  }
  conn.execute(create, {{"s", id(20)}, {"t", id(200)}, {"p", "near"}});
  conn.query("CHECKPOINT");
  auto rows = conn.query("MATCH (a:Entity {id: 'obj:e20'})-[r:REL]->(b:Entity) RETURN b.id AS b, r.predicate AS p ORDER BY p")
                  .rows();
  EXPECT_EQ(rows, json::array({{{"b", id(141)}, {"p", "feeds"}}, {{"b", id(200)}, {"p", "near"}}}));
  EXPECT_EQ(count(conn, "MATCH ()-[r:REL]->() RETURN count(r) AS c"), kSeed + 11);
}
