#include "graph_db/engine.hpp"
#include "graph_db/state.hpp"

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

using nlohmann::json;
using orvane::graph::Connection;
using orvane::graph::Database;
using orvane::testing_support::TempDir;

TEST(GraphEngine, PreparedMergeWithParametersReadsBack) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  conn.query("CREATE NODE TABLE Note(id STRING, title STRING, words INT64, PRIMARY KEY(id))");
  auto merge = conn.prepare("MERGE (n:Note {id: $id}) SET n.title = $title, n.words = $words");
  conn.execute(merge, {{"id", "a.md"}, {"title", "첫 노트"}, {"words", 12}});
  // The same key again updates the one row instead of adding a second.
  conn.execute(merge, {{"id", "a.md"}, {"title", "첫 노트 (2)"}, {"words", 13}});

  auto read = conn.prepare("MATCH (n:Note) WHERE n.id = $id RETURN n.title AS title, n.words AS words");
  auto rows = conn.execute(read, {{"id", "a.md"}}).rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["title"], "첫 노트 (2)");
  EXPECT_EQ(rows[0]["words"], 13);
  EXPECT_EQ(conn.query("MATCH (n:Note) RETURN count(n) AS c").rows()[0]["c"], 1);
}

TEST(GraphEngine, ErrorsCarryTheEngineMessage) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  try {
    conn.query("MATCH (n:Missing) RETURN n");
    FAIL() << "query on a missing table succeeded";
  } catch (const orvane::graph::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos) << e.what();
  }
  EXPECT_THROW(conn.prepare("THIS IS NOT CYPHER"), orvane::graph::Error);
}

TEST(GraphEngine, StateCloseDropsTheDatabaseAndIsIdempotent) {
  TempDir dir;
  orvane::GraphDbState state;
  state.close();  // nothing open: does nothing
  state.db = std::make_unique<Database>(dir.path() + "/graph");
  state.close();
  EXPECT_EQ(state.db, nullptr);
  // Closed for real: the same path opens again in this process.
  Database again(dir.path() + "/graph");
  state.close();
}

TEST(GraphEngine, OneDatabaseObjectPerFileInThisProcess) {
  TempDir dir;
  auto first = std::make_unique<Database>(dir.path() + "/graph");
  // The engine's own lock lets this process in twice; the layer does not.
  try {
    Database second(dir.path() + "/./graph");
    FAIL() << "a second database object opened the same file";
  } catch (const orvane::graph::Error& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  first.reset();
  Database again(dir.path() + "/graph");
}

TEST(GraphEngine, MultiStatementQueryAnswersTheLastAndStopsAtTheFirstFailure) {
  TempDir dir;
  Database db(dir.path() + "/graph");
  Connection conn(db);
  auto rows = conn.query("RETURN 1 AS a; RETURN 2 AS b").rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (nlohmann::json{{"b", 2}}));
  EXPECT_THROW(conn.query("RETURN 1 AS a; MATCH (n:Missing) RETURN n"), orvane::graph::Error);
}

TEST(GraphEngine, LastPerKeyCollapsesOnlyRowsThatAgreeAtEveryKey) {
  using orvane::graph::last_per_key;
  // Values that would run together as plain text, a number against its text, an absent key:
  // all different; a repeated pair keeps the last row at the place of the first.
  const json rows = json::parse(R"([{"a":"ab","b":"c","n":1},{"a":"a","b":"bc","n":2},{"a":"1","b":"","n":3},
                                    {"a":1,"b":"","n":4},{"b":"","n":5},{"a":"ab","b":"c","n":6}])");
  EXPECT_EQ(last_per_key(rows, {"a", "b"}), json::parse(R"([{"a":"ab","b":"c","n":6},{"a":"a","b":"bc","n":2},
      {"a":"1","b":"","n":3},{"a":1,"b":"","n":4},{"b":"","n":5}])"));
}
