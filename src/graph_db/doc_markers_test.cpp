/*
 * Runs the marker commands through the dispatcher fixture and checks both their answers and the
 * nodes they leave in the database. The fixture's helpers wrap the mark and list calls, and the
 * tests build the expected JSON with `doc`. The first test is one sequence: each step relies on
 * the markers left by those before it.
 */
#include <gtest/gtest.h>

#include "graph_db/test_commands.hpp"

using nlohmann::json;

namespace {

class DocMarkers : public orvane::graph::testing::GraphCommandsTest {
 protected:
  json mark(const std::string& kind, const std::string& rel, const std::string& token, const std::string& at) {
    return ok("graphdb_mark_analyzed_doc",
              {{"root", "/w"}, {"kind", kind}, {"relPath", rel}, {"token", token}, {"at", at}});
  }
  // Sends no root, so it relies on a graph that an earlier call has opened.
  json list(const std::string& kind) { return ok("graphdb_list_analyzed_docs", {{"kind", kind}}); }
  // The listing ordered by path (the command keeps the engine's order).
  json sorted(const std::string& kind) {
    json docs = list(kind);
    std::sort(docs.begin(), docs.end(), [](const json& a, const json& b) { return a["relPath"] < b["relPath"]; });
    return docs;
  }
  static json doc(const std::string& rel, const std::string& token, const std::string& at) {
    return {{"relPath", rel}, {"token", token}, {"at", at}};
  }
};

}  // namespace

TEST_F(DocMarkers, OneMarkerPerKindAndSourceHoldingTheLatestToken) {
  // Must come before the first mark: the same call, still without a root, succeeds further down.
  EXPECT_EQ(error("graphdb_list_analyzed_docs", {{"kind", "ontology"}}), "graph db not open");
  EXPECT_EQ(mark("ontology", "notes/a.md", "0000aaaa", "2026-01-01T00:00:00.000Z"), nullptr);
  // Same kind and path as the line above, so the token and time are replaced and no second node
  // appears.
  mark("ontology", "notes/a.md", "0000bbbb", "2026-01-02T00:00:00.000Z");
  mark("schema", "notes/a.md", "0000cccc", "2026-01-03T00:00:00.000Z");
  mark("ontology", "reminder:x:y", "1", "t");  // a source with ":" is kept whole

  EXPECT_EQ(sorted("ontology"),
            (json{doc("notes/a.md", "0000bbbb", "2026-01-02T00:00:00.000Z"), doc("reminder:x:y", "1", "t")}));
  // Four marks leave three nodes, because two of them shared a key.
  EXPECT_EQ(
      rows("MATCH (d:AnalyzedDoc) RETURN d.key, d.kind ORDER BY d.key"),
      json::parse(
          R"([["ontology:notes/a.md","ontology"],["ontology:reminder:x:y","ontology"],["schema:notes/a.md","schema"]])"));
  EXPECT_EQ(list("other"), json::array());

  EXPECT_EQ(ok("graphdb_clear_analyzed_docs", {{"root", "/w"}, {"kind", "schema"}}), nullptr);
  EXPECT_EQ(list("schema"), json::array());
  EXPECT_EQ(list("ontology").size(), 2u) << "markers of another kind stay";

  // Written straight to the table: there are now three nodes of this kind, yet the listing still
  // has two.
  query("CREATE (:AnalyzedDoc {key: 'ontology:', kind: 'ontology', relPath: '', token: 'x', at: ''})");
  EXPECT_EQ(list("ontology").size(), 2u) << "a marker without a path is skipped";
}

TEST_F(DocMarkers, EveryArgumentOfAMarkIsRequired) {
  // Passed as raw text with only `at` left out, so the message can name just that key.
  const auto answer =
      call_text("graphdb_mark_analyzed_doc", R"({"root":"/w","kind":"ontology","relPath":"a.md","token":"t"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value,
            "invalid args `at` for command `graphdb_mark_analyzed_doc`: command "
            "graphdb_mark_analyzed_doc missing required key at");
}
