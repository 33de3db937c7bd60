/*
 * Runs the graph, stats and clear commands against a database and checks their JSON answers. Each
 * test opens the root in SetUp, writes its rows with direct queries or with chain(), then calls
 * the commands through the fixture's helpers. The cases cover how stored text reaches nodes and
 * edges, how the limit is shared between stated and inferred edges, what a clear removes and
 * leaves, and which commands work after the database was closed.
 */
#include <gtest/gtest.h>

#include "graph_db/test_commands.hpp"

using nlohmann::json;

namespace {

class OntologyGraph : public orvane::graph::testing::GraphCommandsTest {
 protected:
  void SetUp() override { open("/w"); }

  json graph(std::uint32_t limit) { return ok("graphdb_ontology_graph", {{"limit", limit}}); }
  json stats() { return ok("graphdb_ontology_stats", json::object()); }
  // Entities e0 .. e<n-1>, e<i> -[p<i>]-> e<i+1> stated for i < stated, and as many inferred
  // relations e<i> -[q<i>]-> e<i+1>.
  void chain(int n, int stated, int inferred) {
    // Even numbers become objects and odd ones activities, so five entities are three objects and
    // two activities. They are created first because the relations look them up by id.
    for (int i = 0; i < n; ++i) {
      query("CREATE (:Entity {id: 'e" + std::to_string(i) + "', kind: '" + (i % 2 ? "activity" : "object") +
            "', name: 'E" + std::to_string(i) + "', type: 't', docs: '[]', objectType: '', inferredTypes: '[]'})");
    }
    auto rel = [&](int i, const std::string& table, const std::string& props) {
      query("MATCH (a:Entity {id: 'e" + std::to_string(i) + "'}), (b:Entity {id: 'e" + std::to_string(i + 1) +
            "'}) CREATE (a)-[:" + table + " {" + props + "}]->(b)");
    };
    for (int i = 0; i < stated; ++i) rel(i, "REL", "predicate: 'p" + std::to_string(i) + "', doc: '[]'");
    for (int i = 0; i < inferred; ++i) rel(i, "INFERRED_REL", "predicate: 'q" + std::to_string(i) + "', rule: 'r'");
  }
  static std::size_t count_inferred(const json& edges) {
    return std::count_if(edges.begin(), edges.end(), [](const json& e) { return e["inferred"] == true; });
  }
};

}  // namespace

TEST_F(OntologyGraph, NodesAndEdgesCarryTheStoredTexts) {
  // The four entities differ in inferredTypes: a JSON array, a JSON object, text that is not JSON,
  // and no value at all on the one with the empty id. 'obj:bad' also leaves out type, docs and
  // objectType.
  query(R"(CREATE (:Entity {id: 'obj:pump', kind: 'object', name: 'Pump', type: 'Equipment', objectType: 'Pump',
           docs: '[{"kind":"note","ref":"a.md","title":"A"}]', inferredTypes: '["Machine", 3]'}),
           (:Entity {id: 'act:fix', kind: 'activity', name: 'Fix', type: '', objectType: '', docs: '',
           inferredTypes: '{}'}),
           (:Entity {id: 'obj:bad', kind: 'object', name: 'Bad', inferredTypes: 'not json'}),
           (:Entity {id: '', kind: 'object', name: 'nameless'}))");
  query(R"(MATCH (a:Entity {id: 'act:fix'}), (b:Entity {id: 'obj:pump'})
           CREATE (a)-[:REL {predicate: 'repairs', doc: '[{"kind":"note","ref":"a.md"}]'}]->(b),
                  (a)-[:INFERRED_REL {predicate: 'touches', rule: 'chain'}]->(b))");
  // A stated relation whose start has an empty id: it has to be missing from the edges and still
  // be counted by the stats.
  query("MATCH (a:Entity {id: ''}), (b:Entity {id: 'obj:pump'}) CREATE (a)-[:REL {predicate: 'x', doc: ''}]->(b)");

  auto g = graph(100);
  ASSERT_EQ(g["nodes"].size(), 3u) << "the entity without an id is left out";
  std::map<std::string, json> by_id;
  // The node query has no ORDER BY, so nodes are looked up by id and not by position.
  for (const auto& n : g["nodes"]) by_id[n["id"]] = n;
  // `sources` is expected as the stored string with its quotes escaped, while inferredTypes is
  // expected as a real array that keeps the number 3.
  EXPECT_EQ(by_id["obj:pump"], json::parse(R"({"id":"obj:pump","kind":"object","name":"Pump","type":"Equipment",
      "objectType":"Pump","inferredTypes":["Machine",3],"sources":"[{\"kind\":\"note\",\"ref\":\"a.md\",\"title\":\"A\"}]"})"));
  EXPECT_EQ(by_id["act:fix"]["inferredTypes"], json::array()) << "an object is no list";
  EXPECT_EQ(by_id["obj:bad"]["inferredTypes"], json::array());
  EXPECT_EQ(by_id["act:fix"]["sources"], "");

  EXPECT_EQ(g["edges"], json::parse(R"([
      {"source":"act:fix","target":"obj:pump","predicate":"repairs","inferred":false,"rule":"",
       "sources":"[{\"kind\":\"note\",\"ref\":\"a.md\"}]"},
      {"source":"act:fix","target":"obj:pump","predicate":"touches","inferred":true,"rule":"chain","sources":"[]"}])"))
      << "stated first; the one from the nameless entity skipped";

  // The objects are the pump, the bad one and the nameless one; the relations are 'repairs' and
  // 'x'.
  EXPECT_EQ(stats(), (json{{"objects", 3}, {"activities", 1}, {"relations", 2}}))
      << "the nameless entity counts; inferred relations do not";
}

TEST_F(OntologyGraph, TheLimitBoundsNodesAndEdgesSeparately) {
  // Twelve entities, ten stated relations and six inferred ones, so that a limit can fall below,
  // between and above these sizes.
  chain(12, 10, 6);
  auto small = graph(4);
  EXPECT_EQ(small["nodes"].size(), 4u);
  EXPECT_EQ(small["edges"].size(), 4u);
  EXPECT_EQ(count_inferred(small["edges"]), 0u) << "four stated edges fill the limit";

  // A limit of 15 exceeds the 12 nodes, so all of them come back, and the edges are 10 stated plus
  // 15 - 10 = 5 of the 6 inferred.
  auto wide = graph(15);
  EXPECT_EQ(wide["nodes"].size(), 12u);
  ASSERT_EQ(wide["edges"].size(), 15u);
  EXPECT_EQ(count_inferred(wide["edges"]), 5u);
  // Stated edges take indexes 0 to 9 and inferred ones 10 to 14.
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(wide["edges"][i]["inferred"], i >= 10) << i;

  // A limit of 0 is raised to 1, for nodes and edges alike.
  auto zero = graph(0);
  EXPECT_EQ(zero["nodes"].size(), 1u);
  EXPECT_EQ(zero["edges"].size(), 1u);
  // A limit above the maximum is accepted and answers like the maximum itself; all 10 + 6 = 16
  // edges fit.
  EXPECT_EQ(graph(100'000), graph(50'000));
  EXPECT_EQ(graph(100'000)["edges"].size(), 16u);
}

TEST_F(OntologyGraph, ClearingCountsFirstAndKeepsNotesAgentsAndReferences) {
  // Clearing an empty database succeeds and answers zeros.
  EXPECT_EQ(stats(), (json{{"objects", 0}, {"activities", 0}, {"relations", 0}}));
  EXPECT_EQ(ok("graphdb_clear_ontology", {{"root", "/w"}}),
            (json{{"entities", 0}, {"relations", 0}, {"objectTypes", 0}}));

  // Gives the figures expected below: 5 entities, and 4 stated plus 2 inferred relations, which
  // makes 6.
  chain(5, 4, 2);
  ok("graphdb_sync_graph", {{"nodes", {{{"id", "a.md"}, {"title", "A"}}, {{"id", "b.md"}, {"title", "B"}}}},
                            {"edges", {{{"source", "a.md"}, {"target", "b.md"}}}},
                            {"reset", false}});
  // Two object types and one row in each other table to be cleared, next to agent nodes, a
  // reference and a mirror state that must survive.
  query(
      "CREATE (:ObjectType {apiName: 'Pump'}), (:ObjectType {apiName: 'Site'}), "
      "(:AnalyzedDoc {key: 'ontology:a.md', kind: 'ontology', relPath: 'a.md', token: 't', at: ''}), "
      "(:EditLog {id: 'l1'}), (:OntologyViolation {id: 'v1'}), "
      "(:AgentNode {id: 'agent:1', label: 'Agent', name: 'M'}), (:AgentNode {id: 'goal:1', label: 'Goal'}), "
      "(:RefResource {id: 'r1'}), (:MirrorState {kind: 'agent', signature: 's'})");
  query(
      "MATCH (a:AgentNode {id: 'agent:1'}), (g:AgentNode {id: 'goal:1'}) CREATE (a)-[:AGENT_EDGE {rel: 'owns'}]->(g)");

  EXPECT_EQ(ok("graphdb_clear_ontology", {{"root", "/w"}}),
            (json{{"entities", 5}, {"relations", 6}, {"objectTypes", 2}}));
  EXPECT_EQ(stats(), (json{{"objects", 0}, {"activities", 0}, {"relations", 0}}));
  // Counted table by table, because the stats look only at entities and stated relations.
  for (const char* table : {"Entity", "ObjectType", "AnalyzedDoc", "EditLog", "OntologyViolation"}) {
    EXPECT_EQ(rows(std::string("MATCH (n:") + table + ") RETURN count(n)"), json::parse("[[0]]")) << table;
  }
  // From here on the survivors are checked, with the relations between notes and between agent
  // nodes as well as the nodes.
  EXPECT_EQ(rows("MATCH (a:Note)-[:LINKS_TO]->(b:Note) RETURN a.path, b.path"), json::parse(R"([["a.md","b.md"]])"));
  EXPECT_EQ(rows("MATCH (a:AgentNode)-[r:AGENT_EDGE]->(b:AgentNode) RETURN a.id, r.rel, b.id"),
            json::parse(R"([["agent:1","owns","goal:1"]])"));
  EXPECT_EQ(rows("MATCH (r:RefResource) RETURN r.id"), json::parse(R"([["r1"]])"));
  EXPECT_EQ(rows("MATCH (m:MirrorState) RETURN m.signature"), json::parse(R"([["s"]])"));
}

// With the database closed, the two reads answer an error, while the clear is given a root and
// opens it by itself.
TEST_F(OntologyGraph, ClearingOpensItsRootWhileTheReadsNeedAnOpenDatabase) {
  chain(2, 1, 0);
  ok("graphdb_close", json::object());
  EXPECT_EQ(error("graphdb_ontology_stats", json::object()), "graph db not open");
  EXPECT_EQ(error("graphdb_ontology_graph", {{"limit", 10}}), "graph db not open");
  // The count of 2 shows that the entities written before the close were found again on reopening.
  EXPECT_EQ(ok("graphdb_clear_ontology", {{"root", "/w"}})["entities"], 2);
  // The read works now without another open, because the clear left the database open.
  EXPECT_EQ(graph(10), (json{{"nodes", json::array()}, {"edges", json::array()}}));
}
