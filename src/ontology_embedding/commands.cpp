#include "ontology_embedding/commands.hpp"

#include <algorithm>

#include "graph_db/frame.hpp"
#include "graph_db/state.hpp"
#include "ontology_embedding/store.hpp"

namespace orvane {

namespace {

using nlohmann::json;
using namespace embedding;

constexpr std::size_t kMaxQueryCodePoints = 4000;
constexpr std::uint32_t kMaxHits = 500;

json local_report(std::size_t indexed) { return {{"indexed", indexed}, {"provider", kLocalProvider}}; }

json reindex(graph::Connection& conn, SentenceEmbedder& provider) {
  struct Entity {
    std::string id, text;
  };
  std::vector<Entity> entities;
  if (!visit_entity_embedding_rows(conn, [&](EntityEmbeddingRow&& row) {
        entities.push_back({std::move(row.id), std::move(row.text)});
      })) {
    return local_report(0);
  }
  EmbeddingWriter writer(conn, provider, "reindex");
  bool sentence = false;
  for (const auto& entity : entities) sentence = !writer.write(entity.id, entity.text).native.empty() || sentence;
  if (!sentence) return local_report(entities.size());
  return {{"indexed", entities.size()}, {"provider", kSentenceProvider}};
}

struct Hit {
  std::string id, name, type;
  Similarity similarity;
  std::size_t order;  // read order
};

json search(const Args& args, graph::Connection& conn, SentenceEmbedder& provider) {
  const auto query = embed(std::string(first_code_points(args.get<std::string>("query"), kMaxQueryCodePoints)), provider);
  const float minimum = std::clamp(args.get<float>("minScore"), 0.0f, 1.0f);
  const auto limit = graph::clamp_limit(args.get<std::uint32_t>("limit"), kMaxHits);

  // Rows are scored as they are read, so that no stored text is kept; the stale ones are
  // rewritten once the read is over.
  std::vector<Hit> hits;
  std::vector<std::pair<EntityEmbeddingRow, std::size_t>> stale;
  std::size_t order = 0;
  auto keep = [&](EntityEmbeddingRow& row, const StoredEmbedding& embedding, std::size_t at) {
    auto similarity = score(query, embedding);
    if (similarity.score >= minimum) {
      hits.push_back({std::move(row.id), std::move(row.name), std::move(row.type), similarity, at});
    }
  };
  bool read = visit_entity_embedding_rows(conn, [&](EntityEmbeddingRow&& row) {
    std::size_t at = order++;
    if (auto stored = valid_stored_embedding(row)) {
      keep(row, *stored, at);
    } else {
      row.embedding.clear();
      stale.emplace_back(std::move(row), at);
    }
  });
  if (!read) return json::array();
  if (!stale.empty()) {
    EmbeddingWriter writer(conn, provider, "backfill");
    for (auto& [row, at] : stale) keep(row, writer.write(row.id, row.text), at);
  }

  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.similarity.score != b.similarity.score) return a.similarity.score > b.similarity.score;
    if (int c = a.name.compare(b.name)) return c < 0;
    return a.order < b.order;
  });
  if (hits.size() > limit) hits.resize(limit);
  json out = json::array();
  for (auto& hit : hits) {
    out.push_back({{"id", std::move(hit.id)},
                   {"name", std::move(hit.name)},
                   {"type", std::move(hit.type)},
                   {"score", shortest_double(hit.similarity.score)},
                   {"provider", hit.similarity.local_only ? kLocalProvider : kSentenceProvider}});
  }
  return out;
}

}  // namespace

void register_ontology_embedding_commands(Dispatcher& dispatcher, SentenceEmbedder& provider) {
  graph::register_framed(dispatcher, "graphdb_reindex_embeddings", graph::Frame::R,
                         [&provider](const Args&, graph::Connection& conn) { return reindex(conn, provider); });
  dispatcher.register_command("graphdb_semantic_search", [&provider](const Args& args, const CallContext& ctx) {
    if (is_blank(args.get<std::string>("query"))) return json::array();
    return graph::run_in_frame(ctx.states.get<GraphDbState>(), graph::Frame::S, args.optional<std::string>("root"),
                               [&](graph::Connection& conn) { return search(args, conn, provider); });
  });
  dispatcher.use_lane("graphdb_semantic_search", graph::kLane, graph::kLaneThreads);
}

}  // namespace orvane
