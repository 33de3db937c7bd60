/*
 * Drives the graph commands through the fixture and checks their exact answers: the frame's
 * errors, console values, refused statements, argument decoding, root switching, schema reruns and
 * rollback. Most tests open a root first and then call commands without one, relying on the
 * database staying open between calls. The rollback test and the helper test work on a Connection
 * directly, and the former must take db_mutex itself because no frame does it there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/query.hpp"
#include "graph_db/test_commands.hpp"

using nlohmann::json;
using orvane::graph::Connection;
using orvane::graph::testing::GraphCommandsTest;

namespace {

class GraphFrame : public GraphCommandsTest {};

}  // namespace

// Without a root nothing opens the database, so the check in run_connected answers. The order
// matters: the sync that names a root must come after the three refusals, since it leaves the
// database open.
TEST_F(GraphFrame, BeforeAnyOpenTheCommandsOnTheOpenDatabaseAnswerNotOpen) {
  EXPECT_EQ(query_error("RETURN 1"), "graph db not open");
  EXPECT_EQ(error("graphdb_related", {{"id", "a.md"}, {"hops", 1}}), "graph db not open");
  EXPECT_EQ(error("graphdb_sync_graph", {{"nodes", json::array()}, {"edges", json::array()}, {"reset", false}}),
            "graph db not open");
  // Naming the root opens it first.
  EXPECT_EQ(ok("graphdb_sync_graph", {{"root", "/w/notes"}, {"nodes", {{{"id", "a.md"}, {"title", "A"}}}},
                                      {"edges", json::array()}, {"reset", false}}),
            (json{{"nodes", 1}, {"edges", 0}}));
  // Names no root, so it counts the note in the database that the sync before it opened.
  EXPECT_EQ(ok("graphdb_status", json::object())["nodeCount"], 1);
}

TEST_F(GraphFrame, ConsoleValuesAndStatements) {
  open("/w");
  EXPECT_EQ(query("RETURN 1 AS one"), (json{{"columns", {"one"}}, {"rows", {{1}}}}));
  // Booleans, doubles and strings keep their JSON form here. The null becomes an empty string, and
  // the INT32, the lists, the FLOAT and the date become text, so 2.5 as FLOAT reads "2.500000".
  EXPECT_EQ(query("RETURN null AS n, CAST(5 AS INT32) AS i, ['a', 'b'] AS l, [1, 2] AS k, true AS b, 1.5 AS d, "
                  "'x' AS s, CAST(2.5 AS FLOAT) AS f, date('2024-01-02') AS dt"),
            json::parse(R"({"columns":["n","i","l","k","b","d","s","f","dt"],
                            "rows":[["","5","[a,b]","[1,2]",true,1.5,"x","2.500000","2024-01-02"]]})"));
  EXPECT_EQ(rows("RETURN 1.0 / 0.0 AS x"), json::parse("[[null]]")) << "a value that is not finite";

  const auto syntax = query_error("RETRUN 1");
  // rfind with position 0 matches only at the start, so the check does not depend on how the
  // engine's message goes on.
  EXPECT_EQ(syntax.rfind("query failed: Parser exception: extraneous input 'RETRUN'", 0), 0u) << syntax;
  EXPECT_EQ(rows("RETURN 2"), json::parse("[[2]]")) << "the database stays usable";

  // Several statements: the last one's result, or the first failure (later ones do not run).
  EXPECT_EQ(query("RETURN 1 AS a; RETURN 2 AS b"), (json{{"columns", {"b"}}, {"rows", {{2}}}}));
  // The statements share no transaction: m1 is stored before the second statement fails and stays,
  // while m2 is never reached.
  EXPECT_EQ(query_error("CREATE (:Note {path: 'm1', title: ''}); RETURN nope; CREATE (:Note {path: 'm2', title: ''})"),
            "query failed: Binder exception: Variable nope is not in scope.");
  EXPECT_EQ(rows("MATCH (n:Note) RETURN n.path"), json::parse(R"([["m1"]])"));
}

TEST_F(GraphFrame, ConsoleRefusesExtensionStatementsAndRunsNothingOfTheirText) {
  open("/w");
  // The cases vary letter case, leading comments, a PROFILE or EXPLAIN prefix, and the position in
  // the text, so a check of the first word alone would miss several of them.
  const char* refused[] = {
      "INSTALL httpfs",
      "install httpfs",
      "Force Install httpfs",
      "// a comment\nLOAD EXTENSION httpfs",
      "/* a\n comment */ load httpfs",
      "LOAD '/tmp/libx.lbug_extension'",
      "UNINSTALL httpfs",
      "UPDATE httpfs",
      "PROFILE LOAD httpfs",
      "EXPLAIN INSTALL httpfs",
      "CREATE (:Note {path: 'first', title: ''}); INSTALL httpfs",
      "RETURN 1;\n INSTALL httpfs",
  };
  for (const char* cypher : refused) {
    EXPECT_EQ(query_error(cypher), orvane::graph::kExtensionsRefused) << cypher;
  }
  // One refused text creates the note 'first' ahead of its INSTALL. A count of 0 shows that the
  // whole text is checked before its first statement runs.
  EXPECT_EQ(rows("MATCH (n:Note) RETURN count(n)"), json::parse("[[0]]")) << "nothing of a refused text ran";

  // The words elsewhere, and LOAD FROM, are ordinary Cypher.
  const std::string csv = tmp.path() + "/rows.csv";
  // The temporary stream is closed at the end of this statement, so the rows are on disk before
  // the engine reads them.
  std::ofstream(csv) << "a,b\n1,2\n";
  EXPECT_EQ(rows("RETURN 'INSTALL httpfs' AS s"), json::parse(R"([["INSTALL httpfs"]])"));
  EXPECT_EQ(rows("LOAD FROM '" + csv + "' (header = true) RETURN *").size(), 1u);
  // The header line is skipped, which leaves the single row 1,2 and the sum 3.
  EXPECT_EQ(rows("LOAD WITH HEADERS (a INT64, b INT64) FROM '" + csv + "' (header = true) RETURN a + b"),
            json::parse("[[3]]"));
}

TEST_F(GraphFrame, ArgumentRecordsAreCheckedBeforeTheBodyRuns) {
  open("/w");
  // The arguments are raw JSON text because a parsed object could not hold the same key twice. The
  // first case, the one that succeeds, gives a record as an array read by position and another
  // with the extra field `x`, which is ignored.
  const TextCall cases[] = {
      {"graphdb_sync_graph", R"({"nodes":[["a.md","A"],{"id":"b.md","title":"B","x":1}],"edges":[["a.md","b.md"]],"reset":false})",
       nullptr},
      {"graphdb_sync_graph", R"({"nodes":[{"id":"a.md"}],"edges":[],"reset":false})",
       "invalid args `nodes` for command `graphdb_sync_graph`: missing field `title`"},
      {"graphdb_sync_graph", R"({"nodes":[{"id":"a.md","title":"A","title":"B"}],"edges":[],"reset":false})",
       "invalid args `nodes` for command `graphdb_sync_graph`: duplicate field `title`"},
      {"graphdb_sync_graph", R"({"nodes":[],"edges":[{"source":"a.md","target":7}],"reset":false})",
       "invalid args `edges` for command `graphdb_sync_graph`: invalid type: integer `7`, expected a string"},
      {"graphdb_sync_graph", R"({"nodes":[],"edges":[["a.md"]],"reset":false})",
       "invalid args `edges` for command `graphdb_sync_graph`: invalid length 1, expected struct EdgeDto with 2 elements"},
      {"graphdb_sync_graph", R"({"nodes":[],"edges":[]})",
       "invalid args `reset` for command `graphdb_sync_graph`: command graphdb_sync_graph missing required key reset"},
      {"graphdb_related", R"({"id":"a.md","hops":-1})",
       "invalid args `hops` for command `graphdb_related`: invalid value: integer `-1`, expected u32"},
      {"graphdb_query", R"({"cypher":"RETURN 1","cypher":"RETURN 2"})",
       "invalid args `cypher` for command `graphdb_query`: duplicate field `cypher`"},
      {"graphdb_query", R"({"root":5,"cypher":"RETURN 1"})",
       "invalid args `root` for command `graphdb_query`: invalid type: integer `5`, expected a string"},
  };
  expect_answers(cases);
  EXPECT_EQ(rows("MATCH (a:Note)-[:LINKS_TO]->(b:Note) RETURN a.path, b.path, b.title"),
            json::parse(R"([["a.md","b.md","B"]])"))
      << "only the call that decoded ran";
}

// Each call names its root, so the two threads keep switching the open database. The command lock
// is held from the open to the end of the body; without it the other thread could switch the root
// in between, and a call would read or write the wrong notes.
TEST_F(GraphFrame, TwoRootsDrivenFromTwoThreadsNeverCross) {
  auto drive = [&](const std::string& root, const std::string& prefix) {
    for (int i = 0; i < 3; ++i) {
      json node = {{"id", prefix + std::to_string(i)}, {"title", root}};
      ok("graphdb_sync_graph", {{"root", root}, {"nodes", {node}}, {"edges", json::array()}, {"reset", false}});
      auto seen = ok("graphdb_query", {{"root", root}, {"cypher", "MATCH (n:Note) RETURN n.path, n.title"}})["rows"];
      // Pass i has written i + 1 notes to this root, so the third pass expects 3. Notes from
      // earlier passes must therefore survive the switches to the other root.
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(i + 1)) << root;
      for (const auto& row : seen) EXPECT_EQ(row[1], root) << row;
      auto around = ok("graphdb_related", {{"root", root}, {"id", prefix + "0"}, {"hops", 1}});
      // No edges are ever written, so the note's surroundings are the note alone.
      ASSERT_EQ(around["nodes"].size(), 1u) << root << around;
      EXPECT_EQ(around["nodes"][0]["title"], root);
    }
  };
  std::thread one(drive, "/w/one", "one-");
  std::thread two(drive, "/w/two", "two-");
  // Both threads use the fixture through `drive`, so they must end before the test does.
  // Destroying a thread that was not joined would also terminate the program.
  one.join();
  two.join();
}

// The first sync leaves the schema marked as ready, and the console query then drops a table that
// the schema made. The second sync can store its edge only if the schema routine runs again, so a
// console query must not leave the mark standing.
TEST_F(GraphFrame, TheSchemaRunsAgainAfterAConsoleQuery) {
  open("/w");
  const json notes = {{{"id", "a.md"}, {"title", "A"}}, {{"id", "b.md"}, {"title", "B"}}};
  const json links = {{{"source", "a.md"}, {"target", "b.md"}}};
  ok("graphdb_sync_graph", {{"nodes", notes}, {"edges", json::array()}, {"reset", false}});
  query("DROP TABLE LINKS_TO");
  EXPECT_EQ(ok("graphdb_sync_graph", {{"nodes", notes}, {"edges", links}, {"reset", false}}),
            (json{{"nodes", 2}, {"edges", 1}}));
  EXPECT_EQ(rows("MATCH ()-[r:LINKS_TO]->() RETURN count(r)"), json::parse("[[1]]"));
}

TEST_F(GraphFrame, AFailedStatementInsideATransactionLeavesNothing) {
  open("/w");
  // Runs `work` in a transaction and returns the failure text, or an empty string after a commit.
  // The lock ends with the call, which the later rows() calls need because they take the same
  // mutex and it is not recursive.
  auto inside = [&](const std::function<void(Connection&)>& work) -> std::string {
    std::lock_guard lock(state().db_mutex);
    Connection conn(*state().db);
    try {
      orvane::graph::in_transaction(conn, [&] { work(conn); });
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  auto create = [](Connection& conn, const char* path) {
    orvane::graph::step("insert note", [&] {
      auto s = conn.prepare("CREATE (:Note {path: $p, title: ''})");
      conn.execute(s, {{"p", path}});
    });
  };
  // The engine's failure ends the transaction; the helper answers it.
  auto failed = inside([&](Connection& conn) {
    create(conn, "t1");
    // The second insert breaks the primary key and the engine ends the transaction by itself. The
    // ROLLBACK that follows may fail, but the insert's message must still be the one that comes
    // out.
    create(conn, "t1");
  });
  EXPECT_EQ(failed.rfind("insert note failed: Runtime exception: Found duplicated primary key value t1", 0), 0u)
      << failed;
  // A failure of our own inside: the helper rolls back.
  EXPECT_EQ(inside([&](Connection& conn) {
              create(conn, "t2");
              // Here no statement failed, so the transaction is still open with t2 in it and only
              // the helper's ROLLBACK ends it.
              throw std::runtime_error("stopped");
            }),
            "stopped");
  EXPECT_EQ(rows("MATCH (n:Note) RETURN count(n)"), json::parse("[[0]]")) << "the next command works";
  // Shows that a transaction commits normally after the two failed ones.
  EXPECT_EQ(inside([&](Connection& conn) { create(conn, "t3"); }), "");
  EXPECT_EQ(rows("MATCH (n:Note) RETURN n.path"), json::parse(R"([["t3"]])"));
}

TEST(GraphFrameHelpers, ClampsCountsAndTexts) {
  using orvane::graph::clamp_limit;
  EXPECT_EQ(clamp_limit(0, 5), 1u);
  EXPECT_EQ(clamp_limit(3, 5), 3u);
  EXPECT_EQ(clamp_limit(9, 5), 5u);
  EXPECT_EQ(clamp_limit(4294967295u, 50000), 50000u);
  EXPECT_EQ(orvane::graph::json_array_str(json::parse(R"([1,"a"])")), R"([1,"a"])");
  EXPECT_EQ(orvane::graph::json_array_str(json::object()), "[]");
  // The JSON library keeps object keys sorted, so "b" before "a" comes back as "a" before "b".
  EXPECT_EQ(orvane::graph::json_object_str(json::parse(R"({"b":1,"a":[]})")), R"({"a":[],"b":1})");
  // The argument is a JSON string, not an object. It is not parsed, whatever its text looks like.
  EXPECT_EQ(orvane::graph::json_object_str("{}x"), "{}");
  EXPECT_EQ(orvane::graph::panic_msg(std::make_exception_ptr(std::logic_error("boom"))), "boom");
  EXPECT_EQ(orvane::graph::panic_msg(std::make_exception_ptr(42)), "panic");

  // Destruction runs in reverse order: the connection goes before its database, and the database
  // before the directory that holds its file.
  orvane::testing_support::TempDir tmp;
  orvane::graph::Database db(tmp.path() + "/db");
  Connection conn(db);
  using orvane::graph::count_query;
  EXPECT_EQ(count_query(conn, "RETURN 7"), 7u);
  // A negative count, a text value, an empty result and a syntax error all give 0, so a caller
  // cannot tell them from a real count of 0.
  EXPECT_EQ(count_query(conn, "RETURN -3"), 0u);
  EXPECT_EQ(count_query(conn, "RETURN 'x'"), 0u);
  EXPECT_EQ(count_query(conn, "UNWIND [] AS x RETURN x"), 0u);
  EXPECT_EQ(count_query(conn, "RETRUN 1"), 0u);
}
