/*
 * Drives the agent mirror, the reference mirror, staging and the dangling list through their
 * commands, then reads the tables back with plain queries to see what was stored. Helpers of the
 * fixture build the input records and the argument objects, and each test compares whole result
 * sets as JSON. Most failure tests first store a good mirror, make a later one fail, and then
 * check three things: the earlier rows still stand, the earlier signature still stands, and the
 * write marker file is gone. The batch size and the injected statement failure are set through
 * free functions outside the fixture, so the tests that use them set them back to 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graph_db/files.hpp"
#include "graph_db/engine.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "graph_db/test_commands.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Every helper works on the root "/w", which SetUp opens, so a test that closes the database needs
// no path to go on with it. The record builders fill each field the commands ask for, leaving a
// test to name only the values it is about.
class Mirrors : public orvane::graph::testing::GraphCommandsTest {
 protected:
  void SetUp() override { open("/w"); }

  static json node(const std::string& id, const std::string& name = "n", json props = json::object()) {
    return {{"id", id}, {"label", "task"}, {"name", name}, {"at", ""}, {"props", std::move(props)}};
  }
  static json edge(const std::string& from, const std::string& to, const std::string& rel = "by") {
    return {{"from", from}, {"to", to}, {"rel", rel}};
  }
  // `reset` is true by default, so a plain call replaces the previous mirror; a test that wants to
  // add to it passes false.
  json agents(json nodes, json edges, bool reset = true) {
    return ok("graphdb_ingest_agent_graph",
              {{"root", "/w"}, {"nodes", std::move(nodes)}, {"edges", std::move(edges)}, {"reset", reset}});
  }
  std::string agents_error(json nodes, json edges, bool reset = true) {
    return error("graphdb_ingest_agent_graph",
                 {{"root", "/w"}, {"nodes", std::move(nodes)}, {"edges", std::move(edges)}, {"reset", reset}});
  }
  json agent_rows() { return rows("MATCH (n:AgentNode) RETURN n.id, n.name, n.props, n.active ORDER BY n.id"); }
  json agent_edges() {
    return rows("MATCH (a:AgentNode)-[r:AGENT_EDGE]->(b:AgentNode) RETURN a.id, r.rel, b.id ORDER BY a.id, r.rel, b.id");
  }

  // Locator and title are derived from the id ("a" gives "/w::a" and "a"), so a row that got
  // another row's texts shows up in a comparison.
  static json resource(const std::string& id, const std::string& state = "active") {
    return {{"id", id}, {"kind", "note"}, {"locator", "/w::" + id}, {"title", id}, {"state", state},
            {"version", "1"}, {"lastSeenAt", ""}, {"deletedAt", ""}};
  }
  // The default state is "dangling", so an occurrence counts as unresolved unless the test says
  // "live". That state is independent of the target resource's own state, which `resource` sets.
  static json occurrence(const std::string& id, const std::string& from, const std::string& to,
                         const std::string& state = "dangling", json metadata = json::object()) {
    return {{"id", id}, {"sourceId", from}, {"targetId", to}, {"targetLocator", "/w::" + to}, {"kind", "wikilink"},
            {"location", "wikilink:0"}, {"policy", "preserve"}, {"state", state}, {"metadata", std::move(metadata)}};
  }
  // Kept apart from `project` so that tests expecting an error, or adding a `stage` key, send
  // exactly the arguments a successful call would.
  json references_args(json resources, json references, const std::string& signature, bool reset = true) {
    return {{"root", "/w"}, {"resources", std::move(resources)}, {"references", std::move(references)},
            {"reset", reset}, {"signature", signature}};
  }
  json project(json resources, json references, const std::string& signature = "", bool reset = true) {
    return ok("graphdb_ingest_reference_graph", references_args(std::move(resources), std::move(references), signature, reset));
  }
  json dangling(std::uint64_t limit) {
    return ok("graphdb_list_dangling_references", {{"root", "/w"}, {"limit", limit}});
  }
  // The order is resources, occurrences, HAS_REFERENCE links, TARGETS links: [2,1,1,1] is two
  // resources and one occurrence with its owner and its target.
  json counts() {
    return json::array({rows("MATCH (n:RefResource) RETURN count(n)")[0][0],
                        rows("MATCH (n:RefOccurrence) RETURN count(n)")[0][0],
                        rows("MATCH ()-[r:HAS_REFERENCE]->() RETURN count(r)")[0][0],
                        rows("MATCH ()-[r:TARGETS]->() RETURN count(r)")[0][0]});
  }
  // Gives the result rows, not the text, so a stored "s1" reads as [["s1"]].
  json signature() { return rows("MATCH (n:MirrorState {kind: 'reference'}) RETURN n.signature"); }
  // Everything the reference tables hold, in one comparable value.
  json reference_dump() {
    // Each query is ordered by ids, because two dumps can only be compared when equal contents
    // give equal arrays. The positions are fixed too: [0] resources, [1] occurrences, [2] owners,
    // [3] targets.
    return json{
        rows("MATCH (n:RefResource) RETURN n.id, n.kind, n.locator, n.title, n.state, n.version, n.lastSeenAt, "
             "n.deletedAt ORDER BY n.id"),
        rows("MATCH (n:RefOccurrence) RETURN n.id, n.targetLocator, n.kind, n.location, n.policy, n.state, "
             "n.metadata ORDER BY n.id"),
        rows("MATCH (s:RefResource)-[:HAS_REFERENCE]->(o:RefOccurrence) RETURN s.id, o.id ORDER BY o.id, s.id"),
        rows("MATCH (o:RefOccurrence)-[:TARGETS]->(t:RefResource) RETURN o.id, t.id ORDER BY o.id, t.id")};
  }
  // Resolved from the root in the same way for each check; after a finished command, failed or
  // not, no file may be left at this path.
  fs::path marker() { return orvane::graph::write_marker_path(orvane::graph::resolve_db_path("/w")); }
};

}  // namespace

TEST_F(Mirrors, AgentMirrorReplacesTheLastOneAndKeepsTombstones) {
  EXPECT_EQ(agents({node("agent:a"), node("task:t", "first", {{"status", "todo"}, {"order", "2"}}),
                    node("task:t", "second", {{"status", "done"}, {"aiProfileId", "p"}}), node("goal:g")},
                   {edge("task:t", "agent:a", "assigned-to"), edge("task:t", "goal:g", "in-goal"),
                    edge("task:t", "goal:g", "in-goal"), edge("task:t", "goal:gone", "in-goal")}),
            (json{{"nodes", 4}, {"edges", 4}}))
      << "the counts are of what was given";
  // The values of a repeated id are replaced, not merged: the "order" key of the first task:t is
  // gone, although the second one does not name it.
  EXPECT_EQ(agent_rows(), json::parse(R"([["agent:a","n","{}",true],["goal:g","n","{}",true],
      ["task:t","second","{\"aiProfileId\":\"p\",\"status\":\"done\"}",true]])"))
      << "the later of two equal ids wins; props keep their keys in byte order";
  // Four edges were given and two stand: the doubled in-goal edge is written once, and the one to
  // goal:gone is dropped without an error.
  EXPECT_EQ(agent_edges(), json::parse(R"([["task:t","assigned-to","agent:a"],["task:t","in-goal","goal:g"]])"))
      << "one edge per (from, rel, to); none to a node that is not there";

  // A node the next mirror leaves out stays, inactive; edges go to active nodes only.
  agents({node("agent:a"), node("goal:g")}, {edge("task:t", "goal:g", "in-goal"), edge("agent:a", "goal:g", "for")});
  EXPECT_EQ(rows("MATCH (n:AgentNode) RETURN n.id, n.active ORDER BY n.id"),
            json::parse(R"([["agent:a",true],["goal:g",true],["task:t",false]])"));
  // task:t still exists as a row, but the reset made it inactive and this mirror did not name it,
  // so its edge to goal:g is left out.
  EXPECT_EQ(agent_edges(), json::parse(R"([["agent:a","for","goal:g"]])"));
  // Named again, it is active again; without reset, edges are added beside the others.
  agents({node("task:t")}, {edge("task:t", "goal:g", "in-goal")}, false);
  EXPECT_EQ(rows("MATCH (n:AgentNode {id: 'task:t'}) RETURN n.active"), json::parse("[[true]]"));
  // The two are agent:a to goal:g, kept from the mirror before, and task:t to goal:g, which can be
  // added now that both its ends are active.
  EXPECT_EQ(agent_edges().size(), 2u);
  // A reset with nothing deactivates every node and deletes every edge.
  EXPECT_EQ(agents(json::array(), json::array()), (json{{"nodes", 0}, {"edges", 0}}));
  EXPECT_EQ(rows("MATCH (n:AgentNode) WHERE n.active RETURN count(n)"), json::parse("[[0]]"));
  EXPECT_EQ(agent_edges(), json::array());
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Mirrors, AnyFailureInsideTheAgentMirrorLeavesThePreviousOne) {
  agents({node("agent:a"), node("goal:g")}, {edge("agent:a", "goal:g", "for")});
  // An edge table whose relation column no text fits: the edge statement fails after the reset
  // and the node upserts have run inside the transaction.
  query("DROP TABLE AGENT_EDGE");
  query("CREATE REL TABLE AGENT_EDGE(FROM AgentNode TO AgentNode, rel INT64)");
  // The seeded edge shows whether the reset was undone: a reset deletes every AGENT_EDGE, so it
  // can only be there afterwards if the transaction was rolled back.
  query("MATCH (a:AgentNode {id: 'agent:a'}), (g:AgentNode {id: 'goal:g'}) CREATE (a)-[:AGENT_EDGE {rel: 7}]->(g)");
  const auto message = agents_error({node("task:new"), node("agent:a")}, {edge("task:new", "agent:a")});
  // Either step may report the type mismatch, since an engine can refuse the value while preparing
  // the statement or only while running it; the test accepts both prefixes.
  EXPECT_EQ(message.rfind("prepare agent edge upsert failed: ", 0) == 0 || message.rfind("agent edge upsert failed: ", 0) == 0,
            true)
      << message;
  // goal:g is not among the nodes of the failed mirror, so it would read false here had the reset
  // been kept, and task:new would be a third row.
  EXPECT_EQ(rows("MATCH (n:AgentNode) RETURN n.id, n.active ORDER BY n.id"),
            json::parse(R"([["agent:a",true],["goal:g",true]])"))
      << "neither the tombstones nor the new node were kept";
  EXPECT_EQ(rows("MATCH ()-[r:AGENT_EDGE]->() RETURN r.rel"), json::parse("[[7]]"));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Mirrors, MirrorArgumentsAreCheckedBeforeAnyWork) {
  struct Case {
    json nodes;
    json edges;
    const char* message;
  } cases[] = {
      {json::array({{{"id", "a"}, {"label", "task"}, {"name", "n"}, {"at", ""}}}), json::array(),
       "invalid args `nodes` for command `graphdb_ingest_agent_graph`: missing field `props`"},
      {json::array({{{"id", "a"}, {"label", "task"}, {"name", "n"}, {"at", 5}, {"props", {}}}}), json::array(),
       "invalid args `nodes` for command `graphdb_ingest_agent_graph`: invalid type: integer `5`, expected a string"},
      {json::array(), json::array({{{"from", "a"}, {"to", "b"}}}),
       "invalid args `edges` for command `graphdb_ingest_agent_graph`: missing field `rel`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error("graphdb_ingest_agent_graph", {{"root", "/w"}, {"nodes", c.nodes}, {"edges", c.edges}, {"reset", true}}),
              c.message);
  }
  // A key that is absent altogether has its own message, unlike a record inside the arrays that
  // lacks a field.
  EXPECT_EQ(error("graphdb_ingest_agent_graph", {{"root", "/w"}, {"nodes", json::array()}, {"edges", json::array()}}),
            "invalid args `reset` for command `graphdb_ingest_agent_graph`: command graphdb_ingest_agent_graph missing "
            "required key reset");
  // The array form of a record, and a null `props`, stored as its text.
  agents(json::parse(R"([["agent:x", "agent", "X", "", null]])"), json::array());
  // The positions of the array form follow the field order id, label, name, at, props. The null is
  // kept as the four letters "null", not as a database NULL.
  EXPECT_EQ(rows("MATCH (n:AgentNode) RETURN n.props"), json::parse(R"([["null"]])"));
  // Only agent:x is there: the rejected calls above, two of which carried a node "a", stored
  // nothing.
  EXPECT_EQ(rows("MATCH (n:AgentNode) RETURN count(n)"), json::parse("[[1]]"));
}

TEST_F(Mirrors, ReferenceProjectionChecksItsIdsBeforeWriting) {
  // A stored projection to compare with; on empty tables a partial write that was undone and a
  // projection never written would look alike, and the old signature could not be checked.
  project({resource("a"), resource("b")}, {occurrence("r1", "a", "b")}, "s1");
  struct Case {
    json resources;
    json references;
    const char* message;
  } cases[] = {
      {{resource("a"), resource("a")}, json::array(), "reference projection contains blank or duplicate resource ids"},
      {{resource("a"), resource("")}, json::array(), "reference projection contains blank or duplicate resource ids"},
      {{resource("a")}, {occurrence("r1", "a", "gone")}, "reference projection has an invalid endpoint: r1 (a -> gone)"},
      {{resource("a")}, {occurrence("r1", "nobody", "a")}, "reference projection has an invalid endpoint: r1 (nobody -> a)"},
      {{resource("a")}, {occurrence("", "a", "a")}, "reference projection has an invalid endpoint:  (a -> a)"},
      {json::array(), {occurrence("r9", "a", "a")}, "reference projection has an invalid endpoint: r9 (a -> a)"},
  };
  // The cases carry "s2" while "s1" is stored, so none of them can be answered as an unchanged
  // projection. The blank occurrence id leaves two spaces in its message, where the id would
  // stand.
  for (const auto& c : cases) {
    EXPECT_EQ(error("graphdb_ingest_reference_graph", references_args(c.resources, c.references, "s2")), c.message);
  }
  EXPECT_EQ(counts(), json::parse("[2,1,1,1]")) << "nothing written";
  EXPECT_EQ(signature(), json::parse(R"([["s1"]])"));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Mirrors, ReferenceSignatureSkipsAnUnchangedProjection) {
  const json given = {{"resources", 3}, {"references", 2}};
  EXPECT_EQ(project({resource("a"), resource("b"), resource("c", "missing")},
                    {occurrence("r1", "a", "b", "live"), occurrence("r2", "a", "c")}, "sig"),
            given);
  EXPECT_EQ(counts(), json::parse("[3,2,2,2]"));
  // Sent again with the same signature: nothing is written (the row removed here stays removed),
  // and the answer is the same.
  query("MATCH (n:RefResource {id: 'b'}) DETACH DELETE n");
  // The counts are those of the rows sent, 3 and 2, even though the call writes nothing and only
  // two resources are in the table.
  EXPECT_EQ(project({resource("a"), resource("b"), resource("c", "missing")},
                    {occurrence("r1", "a", "b", "live"), occurrence("r2", "a", "c")}, "sig"),
            given);
  EXPECT_EQ(rows("MATCH (n:RefResource) RETURN count(n)"), json::parse("[[2]]"));
  // The signature holds across a reopen.
  ok("graphdb_close", json::object());
  // Only the signature decides: the rows differ entirely from the stored ones, yet x is not
  // written, because "sig" was read back from the reopened database.
  project({resource("x")}, json::array(), "sig");
  EXPECT_EQ(rows("MATCH (n:RefResource) RETURN n.id ORDER BY n.id"), json::parse(R"([["a"],["c"]])"));

  // An empty signature never skips and leaves the stored one alone.
  project({resource("x")}, json::array(), "");
  project({resource("x")}, json::array(), "");
  EXPECT_EQ(rows("MATCH (n:RefResource) RETURN n.id"), json::parse(R"([["x"]])"));
  // The signature is unchanged although the rows were replaced twice, so a caller that sends an
  // empty one must not rely on a later skip describing the current rows.
  EXPECT_EQ(signature(), json::parse(R"([["sig"]])"));
  // Without reset, resources, occurrences and their links are upserted beside the others: a link
  // sent again is not doubled, an occurrence sent again takes its new values.
  project({resource("y")}, json::array(), "", false);
  EXPECT_EQ(rows("MATCH (n:RefResource) RETURN count(n)"), json::parse("[[2]]"));
  project({resource("x"), resource("y")}, {occurrence("r1", "y", "x")}, "", false);
  // r1 goes from dangling to live on a second sending, and r2 is new. Both resources are sent
  // again because the ends of an occurrence are checked against the rows of the projection itself.
  project({resource("x"), resource("y")}, {occurrence("r1", "y", "x", "live"), occurrence("r2", "x", "y")}, "", false);
  // The pattern gives one row per pair of links, so a doubled HAS_REFERENCE or TARGETS link would
  // list r1 twice.
  EXPECT_EQ(rows("MATCH (s:RefResource)-[:HAS_REFERENCE]->(o:RefOccurrence)-[:TARGETS]->(t:RefResource) "
                 "RETURN s.id, o.id, o.state, t.id ORDER BY o.id"),
            json::parse(R"([["y","r1","live","x"],["x","r2","dangling","y"]])"));
  // Nothing at all with reset: every reference table empties and the new signature is stored.
  EXPECT_EQ(project(json::array(), json::array(), "empty"), (json{{"resources", 0}, {"references", 0}}));
  EXPECT_EQ(counts(), json::parse("[0,0,0,0]"));
  EXPECT_EQ(signature(), json::parse(R"([["empty"]])"));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Mirrors, AFailedProjectionKeepsThePreviousOneAndItsSignature) {
  // These rows and links are what the failed projection must leave in place.
  project({resource("a"), resource("b")}, {occurrence("r1", "a", "b")}, "old");
  // A signature column that no text fits: the last statement of the projection fails.
  query("DROP TABLE MirrorState");
  query("CREATE NODE TABLE MirrorState(kind STRING, signature INT64, PRIMARY KEY(kind))");
  query("CREATE (:MirrorState {kind: 'reference', signature: 1})");
  // By the time the signature is written, the reset has removed a and b and z has been added, so
  // the check below covers undoing a complete replacement and not just a first statement.
  const auto message = error("graphdb_ingest_reference_graph", references_args({resource("z")}, json::array(), "new"));
  EXPECT_TRUE(message.rfind("prepare reference mirror signature failed: ", 0) == 0 ||
              message.rfind("write reference mirror signature failed: ", 0) == 0)
      << message;
  EXPECT_EQ(rows("MATCH (n:RefResource) RETURN n.id ORDER BY n.id"), json::parse(R"([["a"],["b"]])"));
  EXPECT_EQ(counts(), json::parse("[2,1,1,1]"));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Mirrors, DanglingListRowsAndLimits) {
  // Only the occurrence's state selects a row: "dangling" and "ambiguous" are both listed, "live"
  // is not. d2 gets an array as metadata to see what the listing makes of a value that is no
  // object.
  project({resource("a"), resource("b"), resource("gone", "missing"), resource("web", "unknown")},
          {occurrence("live", "a", "b", "live"), occurrence("d1", "a", "gone", "dangling", {{"target", "gone"}, {"alias", ""}}),
           occurrence("d2", "b", "web", "ambiguous", json::array({1, 2}))});
  auto list = dangling(10);
  // An ASSERT, because the indexed checks below would read past the end of a shorter list.
  ASSERT_EQ(list.size(), 2u);
  // The rows come in the engine's order, which is not fixed, so they are sorted by id before they
  // are addressed by position.
  std::sort(list.begin(), list.end(), [](const json& x, const json& y) { return x["id"] < y["id"]; });
  EXPECT_EQ(list[0], json::parse(R"({"id":"d1","sourceId":"a","targetId":"gone","targetLocator":"/w::gone",
      "kind":"wikilink","location":"wikilink:0","policy":"preserve","state":"dangling",
      "metadata":{"alias":"","target":"gone"},"sourceKind":"note","sourceLocator":"/w::a","sourceTitle":"a",
      "targetKind":"note","targetTitle":"gone","targetState":"missing"})"));
  EXPECT_EQ(list[1]["metadata"], json::object()) << "stored metadata that is no object";
  EXPECT_EQ(list[1]["targetState"], "unknown");
  // A limit of 0 is raised to 1, the lower bound, and does not mean "none" or "no limit".
  EXPECT_EQ(dangling(0).size(), 1u);

  // Past the maximum: at most 50,000 rows.
  query("CREATE (:RefResource {id: 's', kind: 'note', locator: 's', title: '', state: 'active', version: '', "
        "lastSeenAt: '', deletedAt: ''})");
  // The range includes both ends, so this adds 50,001 occurrences; with d1 and d2 there are 50,003
  // that are not live, more than the upper bound.
  query("UNWIND range(1, 50001) AS i CREATE (:RefOccurrence {id: 'x' + CAST(i AS STRING), targetLocator: '', "
        "kind: '', location: '', policy: '', state: 'dangling', metadata: '{}'})");
  // Each new occurrence gets an owner here and a target in the next statement, since a listed row
  // carries fields of both. The prefix 'x' matches none of the ids projected above.
  query("MATCH (s:RefResource {id: 's'}), (o:RefOccurrence) WHERE o.id STARTS WITH 'x' CREATE (s)-[:HAS_REFERENCE]->(o)");
  query("MATCH (t:RefResource {id: 'gone'}), (o:RefOccurrence) WHERE o.id STARTS WITH 'x' CREATE (o)-[:TARGETS]->(t)");
  // 70,000 is lowered to 50,000; without the bound all 50,003 rows would come back.
  EXPECT_EQ(dangling(70000).size(), 50000u);
}

TEST_F(Mirrors, MarkerFailuresAndTheirJoin) {
  using orvane::graph::run_in_marked_frame;
  auto& st = state();
  // The marker cannot be written: its error, and nothing runs.
  fs::create_directories(marker() / "inside");
  // The path now holds a folder, so no marker file can be written there. The folder is not empty
  // on purpose, which also keeps a plain remove from clearing it.
  bool ran = false;
  try {
    run_in_marked_frame(st, "/w", "ingest-agent-graph", [&](orvane::graph::Connection&) {
      ran = true;
      return json();
    });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("graph db write marker failed: ", 0), 0u) << e.what();
  }
  // The marker must stand before the first statement runs, otherwise a process killed during the
  // write would leave no trace of it; so the body may not start when the marker fails.
  EXPECT_FALSE(ran);
  EXPECT_EQ(error("graphdb_ingest_agent_graph", {{"root", "/w"}, {"nodes", {node("agent:a")}}, {"edges", json::array()},
                                                 {"reset", true}}).rfind("graph db write marker failed: ", 0),
            0u);
  EXPECT_EQ(rows("MATCH (n:AgentNode) RETURN count(n)"), json::parse("[[0]]"));
  // Needs remove_all, because the folder has content; left there, it would make the next frame
  // fail before its body runs.
  fs::remove_all(marker());

  // The body fails and the marker cannot be removed (a folder took its place): both, joined.
  auto failing_removal = [&](bool body_fails) {
    try {
      run_in_marked_frame(st, "/w", "ingest-agent-graph", [&](orvane::graph::Connection&) {
        // The frame wrote the marker before calling the body, so it is a plain file here and can
        // be swapped for a folder that the frame's own removal cannot delete.
        fs::remove(marker());
        fs::create_directories(marker() / "inside");
        if (body_fails) throw std::runtime_error("agent node upsert failed: boom");
        return json();
      });
      return std::string("no error");
    } catch (const std::runtime_error& e) {
      // Clears the folder before returning, since this lambda runs twice and the second run has to
      // write its marker at the same path.
      fs::remove_all(marker());
      return std::string(e.what());
    }
  };
  const auto joined = failing_removal(true);
  // The body's error comes first, as the cause, and the cleanup error follows after "; ", so
  // neither hides the other.
  EXPECT_EQ(joined.rfind("agent node upsert failed: boom; graph db write marker cleanup failed: ", 0), 0u) << joined;
  // A body that succeeded does not make up for a marker left behind: the failed removal is still
  // thrown as an error.
  const auto alone = failing_removal(false);
  EXPECT_EQ(alone.rfind("graph db write marker cleanup failed: ", 0), 0u) << alone;
}

// Rows go to the engine in chunks: two rows a statement here.
struct SmallBatches {
  // The size is set outside the object and would outlast the test; the destructor sets it to 0
  // when the scope ends, also when an ASSERT returns early.
  SmallBatches() { orvane::graph::set_batch_rows(2); }
  ~SmallBatches() { orvane::graph::set_batch_rows(0); }
};

TEST_F(Mirrors, RowsAcrossChunksAreAllWrittenAndALaterChunkFailingUndoesTheEarlierOnes) {
  SmallBatches small;
  // Five nodes (one id given twice, apart) and five edges (one given twice) in three chunks each.
  agents({node("a", "first"), node("b"), node("c"), node("a", "last", {{"k", 1}}), node("d"), node("e")},
         {edge("a", "b"), edge("b", "c"), edge("c", "d"), edge("a", "b"), edge("d", "e"), edge("e", "a")});
  // Six rows make the chunks (a, b), (c, a), (d, e), so the two values of "a" travel in different
  // statements and the later one still has to win.
  EXPECT_EQ(agent_rows(), json::parse(R"([["a","last","{\"k\":1}",true],["b","n","{}",true],["c","n","{}",true],
                                          ["d","n","{}",true],["e","n","{}",true]])"));
  EXPECT_EQ(agent_edges(), json::parse(R"([["a","by","b"],["b","by","c"],["c","by","d"],["d","by","e"],["e","by","a"]])"));

  // A node the engine refuses (no id) in the last chunk: the chunks before it are undone with
  // the reset, and the previous mirror stays whole.
  json nodes = {node("x"), node("y"), node("z"), node("w")};
  // This is the fifth row, alone in the third chunk: (x, y) and (z, w) have gone through by the
  // time it is refused.
  nodes.push_back({{"id", nullptr}, {"label", "task"}, {"name", "n"}, {"at", ""}, {"props", json::object()}});
  try {
    // Calls the body directly, because the command decodes its records first and the null id has
    // to get as far as the engine.
    orvane::graph::ingest_agent_graph(state(), "/w", nodes, json::array(), true);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("agent node upsert failed: ", 0), 0u) << e.what();
  }
  // Neither x, y, z nor w is active, and a to e are active again, so both the earlier chunks and
  // the reset were undone.
  EXPECT_EQ(rows("MATCH (n:AgentNode) WHERE n.active RETURN n.id ORDER BY n.id"),
            json::parse(R"([["a"],["b"],["c"],["d"],["e"]])"));
  EXPECT_EQ(agent_edges().size(), 5u);
  EXPECT_FALSE(fs::exists(marker()));

  // The reference projection likewise: every resource, occurrence and link across the chunks,
  // an occurrence id given twice as its last row with both its owners.
  json resources = json::array();
  for (const char* id : {"r1", "r2", "r3", "r4", "r5"}) resources.push_back(resource(id));
  // With two rows a statement, o1 is in the first chunk with owner r1 and in the second with owner
  // r5.
  project(resources, {occurrence("o1", "r1", "r2"), occurrence("o2", "r2", "r3"), occurrence("o3", "r3", "r4"),
                      occurrence("o1", "r5", "r2", "live"), occurrence("o4", "r4", "r5")},
          "sig");
  EXPECT_EQ(counts()[0], 5);
  // o1 is one occurrence with the state of its last row, "live", but it keeps a link from each
  // owner, so it is listed for r1 and for r5.
  EXPECT_EQ(rows("MATCH (s:RefResource)-[:HAS_REFERENCE]->(o:RefOccurrence)-[:TARGETS]->(t:RefResource) "
                 "RETURN s.id, o.id, o.state, t.id ORDER BY o.id, s.id"),
            json::parse(R"([["r1","o1","live","r2"],["r5","o1","live","r2"],["r2","o2","dangling","r3"],
                            ["r3","o3","dangling","r4"],["r4","o4","dangling","r5"]])"));
  EXPECT_EQ(signature(), json::parse(R"([["sig"]])"));
}

TEST_F(Mirrors, AResetWritesOnlyWhatChangedAndEndsAsAFreshWriteWould) {
  SmallBatches small;
  auto dump = [&] { return reference_dump(); };
  // A projection of 30 resources and 30 occurrences, then changes of each kind to a few rows.
  json resources = json::array(), references = json::array();
  for (int i = 0; i < 30; ++i) resources.push_back(resource("n" + std::to_string(i)));
  // The occurrences form a ring: o0 goes from n0 to n1, and so on up to o29, which goes from n29
  // back to n0. Removing one resource therefore touches two occurrences.
  for (int i = 0; i < 30; ++i)
    references.push_back(occurrence("o" + std::to_string(i), "n" + std::to_string(i), "n" + std::to_string((i + 1) % 30)));
  project(resources, references, "first");
  json next_resources = resources, next_references = references;
  next_resources[3]["title"] = "renamed";                        // a resource changed
  next_resources[4]["state"] = "missing";                        // ... its state too
  next_resources.erase(next_resources.begin() + 29);             // n29 removed (its occurrences go too)
  next_references.erase(next_references.begin() + 29);           // o29: n29 -> n0
  // o28 pointed at n29, which is removed above; left as it was, it would be refused as an invalid
  // endpoint.
  next_references[28]["targetId"] = "n5";                        // o28 aimed elsewhere
  next_references[7]["metadata"] = {{"alias", "x"}};             // o7's metadata
  next_references[8]["sourceId"] = "n9";                         // o8 owned by another note
  next_references[9]["state"] = "live";                          // o9's state
  // Comes after the edits by position, since erasing row 10 moves the later rows down and o28
  // would no longer be at index 28.
  next_references.erase(next_references.begin() + 10);           // o10 removed
  next_resources.push_back(resource("new"));                     // added, with an occurrence
  next_references.push_back(occurrence("o-new", "new", "n1"));
  next_references.push_back(occurrence("o-new", "new", "n2", "live"));  // an id twice: the last stands
  // Resources: 30 less n29 plus "new" makes 30. References: 30 less o29 and o10 plus two rows for
  // o-new makes 30 rows, but only 29 different ids, hence the 29 stored occurrences below.
  EXPECT_EQ(project(next_resources, next_references, "second"), (json{{"resources", 30}, {"references", 30}}));
  // The state reached by writing differences only; the later dumps, reached by other routes, are
  // held against it.
  const json changed = dump();
  EXPECT_EQ(signature(), json::parse(R"([["second"]])"));
  EXPECT_EQ(changed[0].size(), 30u);
  EXPECT_EQ(changed[1].size(), 29u);

  // The same projection written into emptied tables (in several transactions) stores the same;
  // one that fails part way leaves the tables empty, as they were, without its signature.
  project(json::array(), json::array(), "empty");
  EXPECT_EQ(counts(), json::parse("[0,0,0,0]"));
  orvane::graph::fail_nth_statement(40);
  EXPECT_FALSE(error("graphdb_ingest_reference_graph", references_args(next_resources, next_references, "third")).empty());
  // Shows that the error came from the injected failure and not from something earlier, such as
  // the check of the ids.
  EXPECT_TRUE(orvane::graph::injected_failure_fired());
  orvane::graph::fail_nth_statement(0);
  EXPECT_EQ(counts(), json::parse("[0,0,0,0]"));
  // That "third" was not stored matters for the next call as well: it sends the same signature,
  // and a match would skip the write and leave the tables empty.
  EXPECT_EQ(signature(), json::parse(R"([["empty"]])"));
  project(next_resources, next_references, "third");
  EXPECT_EQ(dump(), changed);

  // Rows the mirror did not write (a second owner, a link lost) are mended by the next reset.
  query("MATCH (s:RefResource {id: 'n20'}), (o:RefOccurrence {id: 'o3'}) CREATE (s)-[:HAS_REFERENCE]->(o)");
  query("MATCH (o:RefOccurrence {id: 'o4'})-[r:TARGETS]->() DELETE r");
  query("MATCH (n:RefResource {id: 'n6'}) SET n.title = 'edited elsewhere'");
  // The rows are the same as before but the signature is new; with "third" the call would be
  // skipped and the outside edits would stay. The reset has to compare the stored rows and links
  // themselves: o3 loses its extra owner, o4 regains its target, n6 its title.
  project(next_resources, next_references, "fourth");
  EXPECT_EQ(dump(), changed);

  // A change to most rows writes the whole projection again, to the same end.
  json most = next_resources;
  for (auto& r : most) r["version"] = "2";
  project(most, next_references, "fifth");
  EXPECT_EQ(rows("MATCH (n:RefResource) WHERE n.version = '2' RETURN count(n)"), json::parse("[[30]]"));
  // Only resources changed, in all 30 rows, so the occurrences must come out as they were.
  EXPECT_EQ(dump()[1], changed[1]);
  EXPECT_FALSE(fs::exists(marker()));
}

// Staged rows keep their texts in blocks of their own: texts across many blocks, one longer
// than a block, and rows added after the first pieces all stand as they were sent.
TEST_F(Mirrors, StagedTextsAcrossBlocksAreIngestedAsSent) {
  // 3 << 20 is 3,145,728 characters, for the text longer than a block.
  const std::string long_title(3 << 20, 'x');
  json first = json::array(), second = json::array(), references = json::array();
  for (int i = 0; i < 3000; ++i) {
    // The id of over 400 characters is repeated in locator and title, so one row holds about 1,200
    // characters and the 3,000 rows about 3.7 million.
    json r = resource("note-" + std::to_string(i) + std::string(400, 'p'));
    (i < 1500 ? first : second).push_back(std::move(r));
  }
  json big = resource("big");
  big["title"] = long_title;
  // "big" lands at index 1500 of `second`, so the `i % 1500` below never picks it as a target.
  second.push_back(big);
  for (int i = 0; i < 3000; ++i)
    references.push_back(occurrence("ref-" + std::to_string(i), first[0]["id"], second[i % 1500]["id"], "live",
                                    {{"alias", std::string(300, 'a')}}));
  ok("graphdb_stage_reference_rows", {{"root", "/w"}, {"stage", "blocks"}, {"resources", first}, {"references", json::array()}});
  ok("graphdb_stage_reference_rows", {{"root", "/w"}, {"stage", "blocks"}, {"resources", second}, {"references", json::array()}});
  // The resources are all staged and the references all given here, so each reference has to find
  // its ends among staged rows.
  json args = references_args(json::array(), references, "blocks");
  args["stage"] = "blocks";
  EXPECT_EQ(ok("graphdb_ingest_reference_graph", args), (json{{"resources", 3001}, {"references", 3000}}));
  // Compares the length inside the engine, so the three million characters need not be fetched.
  EXPECT_EQ(rows("MATCH (n:RefResource {id: 'big'}) RETURN size(n.title)"), json::parse("[[" + std::to_string(long_title.size()) + "]]"));
  EXPECT_EQ(rows("MATCH (n:RefResource {id: '" + second[1499]["id"].get<std::string>() + "'}) RETURN n.locator"),
            json::array({json::array({"/w::" + second[1499]["id"].get<std::string>()})}));
  // 2999 % 1500 is 1499, so the last occurrence aims at the last note of the second piece, the
  // same row as above. Metadata is stored as compact JSON text, which is why dump() gives the
  // expected value.
  EXPECT_EQ(rows("MATCH (s:RefResource)-[:HAS_REFERENCE]->(o:RefOccurrence {id: 'ref-2999'})-[:TARGETS]->(t:RefResource) "
                 "RETURN s.id, t.id, o.metadata"),
            json::array({json::array({first[0]["id"], second[2999 % 1500]["id"],
                                      json({{"alias", std::string(300, 'a')}}).dump()})}));
}

TEST_F(Mirrors, AProjectionStagedInPiecesIsIngestedAsOne) {
  auto stage = [&](const std::string& name, json resources, json references) {
    return ok("graphdb_stage_reference_rows", {{"root", "/w"}, {"stage", name}, {"resources", std::move(resources)},
                                                {"references", std::move(references)}});
  };
  auto staged = [&](const std::string& name, json resources, json references, const std::string& signature) {
    json args = references_args(std::move(resources), std::move(references), signature);
    args["stage"] = name;
    return args;
  };
  auto dump = [&] { return reference_dump(); };
  // r1 is given twice with different owners and targets, so the result depends on row order, and
  // the pieces below must keep that order to match.
  project({resource("a"), resource("b"), resource("c", "missing")},
          {occurrence("r1", "a", "b", "live"), occurrence("r2", "a", "c"), occurrence("r1", "b", "c")}, "whole");
  const json whole = dump();
  project(json::array(), json::array(), "");

  // The answer counts everything staged under the name so far, not just this piece: 2 resources
  // now, 3 after the next call.
  EXPECT_EQ(stage("s1", {resource("a"), resource("b")}, json::array()), (json{{"resources", 2}, {"references", 0}}));
  EXPECT_EQ(stage("s1", {resource("c", "missing")}, {occurrence("r1", "a", "b", "live")}),
            (json{{"resources", 3}, {"references", 1}}));
  EXPECT_EQ(counts(), json::parse("[0,0,0,0]")) << "nothing is written while staged";
  // Staged rows come before the given ones: r1 from a to b is staged, r2 and r1 from b to c are
  // given, the same sequence as in the whole projection. The 3 references are 1 staged and 2
  // given.
  EXPECT_EQ(ok("graphdb_ingest_reference_graph",
               staged("s1", json::array(), {occurrence("r2", "a", "c"), occurrence("r1", "b", "c")}, "pieces")),
            (json{{"resources", 3}, {"references", 3}}));
  EXPECT_EQ(dump(), whole);
  EXPECT_EQ(signature(), json::parse(R"([["pieces"]])"));

  // The stage is consumed; a stage of another name replaces an earlier one of the root.
  EXPECT_EQ(error("graphdb_ingest_reference_graph", staged("s1", json::array(), json::array(), "again")),
            "no reference stage s1 for /w");
  stage("old", {resource("x")}, json::array());
  stage("new", {resource("y")}, json::array());
  // Staging "new" dropped "old", as a root has one stage at a time, so nothing is left under the
  // first name.
  EXPECT_EQ(error("graphdb_ingest_reference_graph", staged("old", json::array(), json::array(), "x")),
            "no reference stage old for /w");
  // Staged rows are checked at the ingest like rows given whole: nothing is written.
  stage("bad", {resource("a")}, {occurrence("r1", "a", "gone")});
  // Staging accepted the reference to "gone" without complaint; the check runs here because only
  // the ingest knows the full set of resources.
  EXPECT_EQ(error("graphdb_ingest_reference_graph", staged("bad", json::array(), json::array(), "bad")),
            "reference projection has an invalid endpoint: r1 (a -> gone)");
  EXPECT_EQ(dump(), whole);
  EXPECT_EQ(error("graphdb_stage_reference_rows",
                  {{"root", "/w"}, {"stage", ""}, {"resources", json::array()}, {"references", json::array()}}),
            "reference stage has no name");
}
