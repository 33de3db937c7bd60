#include <gtest/gtest.h>

#include "graph_db/engine.hpp"
#include "graph_db/test_commands.hpp"

using nlohmann::json;

namespace {

class NoteLinks : public orvane::graph::testing::GraphCommandsTest {
 protected:
  void SetUp() override { open("/w"); }

  json sync(json nodes, json edges, bool reset = false) {
    return ok("graphdb_sync_graph", {{"nodes", std::move(nodes)}, {"edges", std::move(edges)}, {"reset", reset}});
  }
  json related(const std::string& id, int hops) { return ok("graphdb_related", {{"id", id}, {"hops", hops}}); }
  static json node(const std::string& id) { return {{"id", id}, {"title", "T " + id}}; }
  static json link(const std::string& from, const std::string& to) { return {{"source", from}, {"target", to}}; }
  // The ids of a subgraph's nodes, the centre first.
  static std::vector<std::string> ids(const json& subgraph) {
    std::vector<std::string> out;
    for (const auto& n : subgraph["nodes"]) out.push_back(n["id"]);
    return out;
  }
};

}  // namespace

TEST_F(NoteLinks, SyncUpsertsNotesAndLinksOnceAndCountsWhatWasGiven) {
  EXPECT_EQ(sync({node("a"), {{"id", "a"}, {"title", "second"}}, node("b")},
                 {link("a", "b"), link("a", "b"), link("a", "nowhere")}),
            (json{{"nodes", 3}, {"edges", 3}}));
  EXPECT_EQ(rows("MATCH (n:Note) RETURN n.path, n.title ORDER BY n.path"),
            json::parse(R"([["a","second"],["b","T b"]])"));
  EXPECT_EQ(rows("MATCH (a:Note)-[:LINKS_TO]->(b:Note) RETURN a.path, b.path"), json::parse(R"([["a","b"]])"))
      << "a repeated link is stored once; one to a missing note is dropped";

  // Without reset, what the input leaves out stays; with reset and nothing given, all goes.
  // A link may end at a note stored by an earlier sync.
  sync({node("c")}, {link("c", "a"), link("c", "gone")});
  EXPECT_EQ(rows("MATCH (n:Note) RETURN count(n)"), json::parse("[[3]]"));
  EXPECT_EQ(rows("MATCH (a:Note {path: 'c'})-[:LINKS_TO]->(b:Note) RETURN b.path"), json::parse(R"([["a"]])"));
  EXPECT_EQ(sync(json::array(), json::array(), true), (json{{"nodes", 0}, {"edges", 0}}));
  EXPECT_EQ(rows("MATCH (n:Note) RETURN count(n)"), json::parse("[[0]]"));
}

TEST_F(NoteLinks, SyncWritesEveryChunk) {
  orvane::graph::set_batch_rows(2);
  // A path given twice in different chunks keeps the later title; a link given twice, once; the
  // same with reset, where the links are created into the emptied table.
  for (bool reset : {false, true, true}) {
    auto answer = sync({node("a"), node("b"), node("c"), {{"id", "a"}, {"title", "again"}}, node("d")},
                       {link("a", "b"), link("b", "c"), link("c", "d"), link("a", "b"), link("d", "nowhere")}, reset);
    EXPECT_EQ(answer, (json{{"nodes", 5}, {"edges", 5}}));
    EXPECT_EQ(rows("MATCH (n:Note) RETURN n.path, n.title ORDER BY n.path"),
              json::parse(R"([["a","again"],["b","T b"],["c","T c"],["d","T d"]])"));
    EXPECT_EQ(rows("MATCH (a:Note)-[:LINKS_TO]->(b:Note) RETURN a.path, b.path ORDER BY a.path"),
              json::parse(R"([["a","b"],["b","c"],["c","d"]])"))
        << "reset " << reset;
  }
  orvane::graph::set_batch_rows(0);
}

TEST_F(NoteLinks, SyncWithoutResetAddsToTheStoredGraphWhateverItsSize) {
  // A change of a few notes and one of many rows take different ways; both store the same.
  for (int size : {3, 100}) {
    json nodes = json::array(), chain = json::array();
    for (int i = 0; i < size; ++i) {
      nodes.push_back(node("n" + std::to_string(i)));
      if (i) chain.push_back(link("n" + std::to_string(i - 1), "n" + std::to_string(i)));
    }
    sync(nodes, chain, true);
    // The stored links again, new ones (one twice, one to no note), a title changed, a note added.
    json edges = chain;
    for (const auto& l : {link("n0", "x"), link("x", "n0"), link("n0", "x"), link("n0", "gone"), link("n1", "n0")})
      edges.push_back(l);
    EXPECT_EQ(sync({{{"id", "n0"}, {"title", "changed"}}, node("x")}, edges),
              (json{{"nodes", 2}, {"edges", size + 4}}));
    EXPECT_EQ(rows("MATCH (n:Note) RETURN count(n)"), json::array({json::array({size + 1})})) << size;
    EXPECT_EQ(rows("MATCH (n:Note {path: 'n0'}) RETURN n.title"), json::parse(R"([["changed"]])"));
    EXPECT_EQ(rows("MATCH (:Note)-[r:LINKS_TO]->(:Note) RETURN count(r)"), json::array({json::array({size + 2})}))
        << "each link once, " << size << " notes";
    EXPECT_EQ(rows("MATCH (a:Note)-[:LINKS_TO]->(b:Note) WHERE a.path IN ['n0', 'n1', 'x'] AND b.path IN ['n0', 'x'] "
                   "RETURN a.path, b.path ORDER BY a.path, b.path"),
              json::parse(R"([["n0","x"],["n1","n0"],["x","n0"]])"));
  }
}

TEST_F(NoteLinks, RelatedFollowsLinksBothWaysUpToTheClampedHops) {
  // A chain n0 -> n1 -> ... -> n7, and a note that links to the centre only.
  json nodes = {node("in")}, edges = {link("in", "n0")};
  for (int i = 0; i < 8; ++i) {
    nodes.push_back(node("n" + std::to_string(i)));
    if (i) edges.push_back(link("n" + std::to_string(i - 1), "n" + std::to_string(i)));
  }
  sync(nodes, edges);

  auto near = related("n0", 0);  // 0 behaves as 1
  ASSERT_FALSE(near["nodes"].empty());
  EXPECT_EQ(near["nodes"][0], node("n0")) << "the centre comes first";
  auto near_ids = ids(near);
  std::sort(near_ids.begin() + 1, near_ids.end());
  EXPECT_EQ(near_ids, (std::vector<std::string>{"n0", "in", "n1"}));
  auto near_edges = near["edges"];
  EXPECT_EQ(near_edges.size(), 2u);
  EXPECT_NE(std::find(near_edges.begin(), near_edges.end(), link("in", "n0")), near_edges.end())
      << "the incoming link, its neighbour the source";
  EXPECT_NE(std::find(near_edges.begin(), near_edges.end(), link("n0", "n1")), near_edges.end());

  auto far = related("n0", 9);  // 9 behaves as 5
  auto far_ids = ids(far);
  std::sort(far_ids.begin(), far_ids.end());
  EXPECT_EQ(far_ids, (std::vector<std::string>{"in", "n0", "n1", "n2", "n3", "n4", "n5"}));
  EXPECT_EQ(far["edges"].size(), 6u) << "only the links among the returned notes";
  EXPECT_EQ(related("n0", 5), far);

  EXPECT_EQ(related("missing", 3), (json{{"nodes", json::array()}, {"edges", json::array()}}));
}
