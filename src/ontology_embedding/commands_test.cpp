/*
 * Runs the reindex and semantic search commands through a dispatcher against a graph database
 * under a temporary folder, with a fake sentence embedder in place of the native one. The fixture
 * opens the database by a first reindex; the tests then write entities straight into it, so that
 * their embeddings start out empty and the commands have to fill them. Results are checked from
 * two sides: the JSON the commands answer, and the embedding text read back from the database. The
 * fake's running count of requests shows whether a stored embedding was reused or computed again,
 * so the order of the calls within a test matters.
 */
#include "ontology_embedding/commands.hpp"

#include <gtest/gtest.h>

#include "graph_db/test_commands.hpp"
#include "ontology_embedding/fake_embedder.hpp"
#include "ontology_embedding/store.hpp"

namespace orvane::embedding {
namespace {

using nlohmann::json;

// The columns of a test entity. All but `id` and `name` default to empty, and blank columns stay
// out of the embedded text, so {"e:1", "Apple", "fruit"} embeds as "Apple\nfruit".
struct Entity {
  std::string id, name, type = "", objectType = "", summary = "", attrs = "", props = "";
};

class EmbeddingCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reindex opens the root and creates the tables.
    EXPECT_EQ(commands.ok("graphdb_reindex_embeddings", {{"root", "/w"}}),
              (json{{"indexed", 0}, {"provider", "local-feature-hash"}}));
  }

  // Runs `work` on a connection of its own with the database mutex held throughout. The database
  // must already be open, which SetUp sees to. The plain `auto` return type hands back a value, so
  // no reference into the connection outlives it.
  template <class F>
  auto with_connection(F&& work) {
    auto& state = commands.states.get<GraphDbState>();
    std::lock_guard lock(state.db_mutex);
    graph::Connection conn(*state.db);
    return work(conn);
  }

  // Bypasses the ontology's write commands, which would embed the entity at once. The empty
  // embedding makes the next search treat the row as stale.
  void add(const Entity& e) {
    with_connection([&](graph::Connection& conn) {
      auto create = conn.prepare(
          "CREATE (:Entity {id:$id, kind:'object', name:$name, type:$type, objectType:$objectType, summary:$summary, "
          "attrs:$attrs, props:$props, docs:'[]', primaryKey:'', embedding:''})");
      conn.execute(create, {{"id", e.id}, {"name", e.name}, {"type", e.type}, {"objectType", e.objectType},
                            {"summary", e.summary}, {"attrs", e.attrs}, {"props", e.props}});
    });
  }

  std::string stored(const std::string& id) {
    return with_connection([&](graph::Connection& conn) {
      auto read = conn.prepare("MATCH (e:Entity {id:$id}) RETURN e.embedding");
      auto result = conn.execute(read, {{"id", id}});
      graph::Row row;
      // "(none)" tells a missing entity from one whose embedding is still empty.
      return result.next(row) ? graph::val_str(row, 0) : std::string("(none)");
    });
  }

  void set_stored(const std::string& id, const std::string& text) {
    with_connection([&](graph::Connection& conn) {
      auto write = conn.prepare("MATCH (e:Entity {id:$id}) SET e.embedding=$t");
      conn.execute(write, {{"id", id}, {"t", text}});
    });
  }

  // `limit` and `min_score` are JSON values so that one helper can send integers, fractions and
  // out-of-range numbers alike.
  json search(const std::string& query, json limit, json min_score) {
    return commands.ok("graphdb_semantic_search", {{"query", query}, {"limit", limit}, {"minScore", min_score}});
  }
  static std::vector<std::string> ids(const json& hits) {
    std::vector<std::string> out;
    for (const auto& hit : hits) out.push_back(hit["id"]);
    return out;
  }

  // Declared before `commands`, and so destroyed after it: the registered commands keep a
  // reference to the fake.
  testing::FakeEmbedder fake;
  orvane::testing_support::TempDir tmp;
  graph::testing::DataHome home{tmp.path() + "/data"};
  orvane::testing_support::CommandDispatcher commands{
      {register_graph_db_commands, [this](Dispatcher& d) { register_ontology_embedding_commands(d, fake); }}};
};

TEST(EmbeddingSearch, BlankQueryAnswersNothingWithoutADatabase) {
  testing::FakeEmbedder fake;
  orvane::testing_support::CommandDispatcher commands{
      {register_graph_db_commands, [&](Dispatcher& d) { register_ontology_embedding_commands(d, fake); }}};
  // The last one is U+3000, the ideographic space: blank goes by Unicode white space, not only
  // ASCII.
  for (const char* blank : {"", "  \t\n", "\xE3\x80\x80"}) {
    EXPECT_EQ(commands.ok("graphdb_semantic_search", {{"query", blank}, {"limit", 5}, {"minScore", 0}}), json::array());
  }
  // A query with content fails on the closed database, which shows that the blank ones were
  // answered before it was needed.
  EXPECT_EQ(commands.error("graphdb_semantic_search", {{"query", "apple"}, {"limit", 5}, {"minScore", 0}}),
            "graph db not open");
  EXPECT_EQ(fake.asked(), 0);
}

TEST_F(EmbeddingCommands, MinimumScoreAndLimitAreClamped) {
  add({"e:apple", "Apple", "fruit"});
  add({"e:pie", "Apple pie", "dish"});
  add({"e:car", "Car", "vehicle"});
  const std::string exact = "Apple\nfruit";  // the first entity's text
  struct Case {
    json limit, min_score;
    std::vector<std::string> ids;
  };
  // A minimum of -1 becomes 0 and lets in the car, which scores 0; a minimum of 2 becomes 1 and
  // leaves only the entity whose text equals the query. Limit 0 counts as 1.
  for (const auto& c : {Case{10, -1, {"e:apple", "e:pie", "e:car"}}, Case{10, 2, {"e:apple"}},
                        Case{10, 0.999, {"e:apple"}}, Case{0, -1, {"e:apple"}}, Case{1, 0, {"e:apple"}}}) {
    EXPECT_EQ(ids(search(exact, c.limit, c.min_score)), c.ids) << c.limit << " " << c.min_score;
  }
  auto hits = search(exact, 10, -1);
  EXPECT_EQ(hits[0], (json{{"id", "e:apple"}, {"name", "Apple"}, {"type", "fruit"}, {"score", 1.0},
                           {"provider", "local-feature-hash"}}));
  EXPECT_GT(hits[1]["score"].get<double>(), 0.0);
  EXPECT_EQ(hits[2]["score"], 0.0);

  // With the three entities above this makes 603 candidates, more than the cap of 500, so the
  // limit of 1000 below is seen to be cut.
  with_connection([](graph::Connection& conn) {
    conn.query("UNWIND range(1, 600) AS i CREATE (:Entity {id: 'n' + CAST(i AS STRING), name: 'n', embedding: ''})");
  });
  EXPECT_EQ(search("n", 1000, -1).size(), 500u);
  EXPECT_EQ(search("n", 0, -1).size(), 1u);
}

TEST_F(EmbeddingCommands, EqualScoresComeOutByNameBytes) {
  for (auto [id, name] : {std::pair{"1", "b"}, {"2", "ab"}, {"3", "a"}, {"4", "B"}, {"5", "é"}}) add({id, name});
  // No entity shares a feature with the query: every score is 0.
  auto hits = search("zzz", 10, 0);
  std::vector<std::string> names;
  for (const auto& hit : hits) names.push_back(hit["name"]);
  // Bytes decide, not a locale: "B" (0x42) comes before "a" (0x61), a prefix before the longer
  // name, and "é" last because its first byte is 0xC3.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "b", "é"}));
}

TEST_F(EmbeddingCommands, StaleEmbeddingsAreRewrittenOnce) {
  add({"e:1", "Apple", "fruit", "Food", "Sweet", "{}", "{\"color\":\"red\"}"});
  add({"e:2", "Pear", "fruit", "Food", "Soft"});
  EXPECT_EQ(stored("e:1"), "");

  // The first search embeds the query and both entities, and stores theirs.
  search("apple", 5, 0);
  EXPECT_EQ(fake.asked(), 3);
  auto first = stored("e:1");
  auto parsed = parse_stored(first);
  ASSERT_TRUE(parsed);
  // The fingerprint covers name, type, objectType, summary, attrs and props, in this order and
  // joined by newlines; a change to one of them makes the stored embedding stale.
  EXPECT_EQ(parsed->fingerprint, fingerprint("Apple\nfruit\nFood\nSweet\n{}\n{\"color\":\"red\"}"));
  // The next one embeds only the query and writes nothing.
  search("apple", 5, 0);
  EXPECT_EQ(fake.asked(), 4);
  EXPECT_EQ(stored("e:1"), first);

  // An entity whose text changed, and one whose stored text does not read, are rewritten.
  with_connection([](graph::Connection& conn) { conn.query("MATCH (e:Entity {id:'e:1'}) SET e.summary='Crisp'"); });
  // Valid JSON, but the reader wants all five keys, so it counts as unreadable.
  set_stored("e:2", R"({"version":1})");
  search("apple", 5, 0);
  // Four requests so far, one for this query and one for each of the two rewritten entities.
  EXPECT_EQ(fake.asked(), 7);
  EXPECT_EQ(parse_stored(stored("e:1"))->fingerprint, fingerprint("Apple\nfruit\nFood\nCrisp\n{}\n{\"color\":\"red\"}"));
  EXPECT_TRUE(parse_stored(stored("e:2")));
}

TEST_F(EmbeddingCommands, RefreshStoresWhatTheSearchAccepts) {
  add({"e:1", "Apple", "fruit", "Food", "Sweet", "{\"a\":1}", "{}"});
  EXPECT_EQ(with_connection([&](graph::Connection& conn) { return refresh_entity_embedding(conn, "e:1", fake); }),
            std::nullopt);
  // A missing entity is no error either, and the embedder is not asked for it: the count below is
  // 1 after both calls.
  EXPECT_EQ(with_connection([&](graph::Connection& conn) { return refresh_entity_embedding(conn, "e:none", fake); }),
            std::nullopt);
  EXPECT_EQ(fake.asked(), 1);
  auto refreshed = stored("e:1");
  search("apple", 5, 0);
  EXPECT_EQ(fake.asked(), 2) << "the search re-embedded an entity the refresh had just stored";
  EXPECT_EQ(stored("e:1"), refreshed);

  auto rows = with_connection([](graph::Connection& conn) { return read_entity_embedding_rows(conn); });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "Apple\nfruit\nFood\nSweet\n{\"a\":1}\n{}");
  EXPECT_EQ(rows[0].embedding, refreshed);
  // Loading accepts the stored text without asking the embedder, and serializing it again gives
  // the same bytes, so writing and reading lose nothing.
  auto loaded = with_connection([&](graph::Connection& conn) { return load_or_refresh_embedding(conn, rows[0], fake); });
  ASSERT_TRUE(std::holds_alternative<StoredEmbedding>(loaded));
  EXPECT_EQ(serialize(std::get<StoredEmbedding>(loaded)), refreshed);
  EXPECT_EQ(fake.asked(), 2);
}

TEST_F(EmbeddingCommands, SentenceVectorsBlendTheScoreAndNameTheProvider) {
  add({"e:1", "Apple", "fruit"});
  add({"e:2", "Banana", "fruit"});
  // The answers are keyed by the exact text, in its original case; only the feature hashing
  // lower-cases.
  fake.answer("Apple\nfruit", {"en", {1, 0}});
  fake.answer("Banana\nfruit", {"de", {1, 0}});
  fake.answer("apple", {"en", {1, 0}});
  EXPECT_EQ(commands.ok("graphdb_reindex_embeddings", {{"root", "/w"}}),
            (json{{"indexed", 2}, {"provider", "apple-natural-language"}}));
  EXPECT_EQ(fake.asked(), 2);
  auto hits = search("apple", 5, 0);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["id"], "e:1");
  EXPECT_EQ(hits[0]["provider"], "apple-natural-language");
  // Equal sentence vectors in the same language give 0.75 × 1, and the shared word adds a quarter
  // of a positive feature score on top.
  EXPECT_GT(hits[0]["score"].get<double>(), 0.75);
  EXPECT_EQ(hits[1]["provider"], "local-feature-hash");  // another language

  // Without sentence vectors the reindex reports the local provider.
  fake.answer("Apple\nfruit", {"", {}});
  fake.answer("Banana\nfruit", {"", {}});
  EXPECT_EQ(commands.ok("graphdb_reindex_embeddings", {{"root", "/w"}}),
            (json{{"indexed", 2}, {"provider", "local-feature-hash"}}));
}

TEST_F(EmbeddingCommands, QueryIsCutToItsFirstCodePoints) {
  std::string query = " ";
  for (int i = 0; i < 4000; ++i) query += "é";
  search(query, 5, 0);
  // The leading space is one of the 4,000 code points, which leaves 3,999 two-byte letters: 7,999
  // bytes in all. Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
  EXPECT_TRUE(fake.last() == query.substr(0, 1 + 2 * 3999)) << "cut by code points, not trimmed";
}

}  // namespace
}  // namespace orvane::embedding
