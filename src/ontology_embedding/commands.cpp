#include "ontology_embedding/commands.hpp"

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

#include "graph_db/frame.hpp"
#include "graph_db/ontology_writes.hpp"
#include "graph_db/state.hpp"
#include "ontology_embedding/store.hpp"

namespace orvane {

namespace {

using nlohmann::json;
using namespace embedding;

constexpr std::size_t kMaxQueryCodePoints = 4000;
constexpr std::uint32_t kMaxHits = 500;

json local_report(std::size_t indexed) { return {{"indexed", indexed}, {"provider", kLocalProvider}}; }

// The reindex writes in batches, each one transaction (one commit per entity costs far more than
// the embedding). A batch that fails is written again entity by entity, so that, as without
// batches, the entities before the failing one stay written and its failure is the answer.
constexpr std::size_t kReindexBatch = 2048;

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
  std::vector<std::string> batch;
  for (std::size_t first = 0; first < entities.size(); first += kReindexBatch) {
    const std::size_t end = std::min(entities.size(), first + kReindexBatch);
    batch.clear();
    for (std::size_t i = first; i < end; ++i) {
      auto embedding = embed(entities[i].text, provider);
      sentence = sentence || !embedding.native.empty();
      batch.push_back(serialize(embedding));
    }
    try {
      graph::in_transaction(conn, [&] {
        for (std::size_t i = first; i < end; ++i) writer.store(entities[i].id, batch[i - first]);
      });
    } catch (const std::runtime_error&) {
      for (std::size_t i = first; i < end; ++i) writer.store(entities[i].id, batch[i - first]);
    }
  }
  if (!sentence) return local_report(entities.size());
  return {{"indexed", entities.size()}, {"provider", kSentenceProvider}};
}

struct Hit {
  std::string id, name, type;
  Similarity similarity;
  std::size_t order;  // read order
};

// Scores the rows as they are read. Parsing the stored vectors costs more than the engine's read
// of the rows, so full chunks of rows are scored on helper threads while the read goes on, a few
// chunks at a time (the stored texts are not all held at once). A chunk comes back whole to the
// reading thread, which takes its hits and stale rows and frees it: the helpers allocate only
// their own scratch. The last, partial chunk is scored on the reading thread, so a small
// database starts no thread.
class Scan {
 public:
  Scan(const StoredEmbedding& query, float minimum) : query_(query), minimum_(minimum) {}

  void add(EntityEmbeddingRow&& row) {
    chunk_.rows.push_back(std::move(row));
    if (chunk_.rows.size() < kChunk) return;
    if (running_.size() == workers()) collect_oldest();
    running_.push_back(std::async(std::launch::async, [this, chunk = std::move(chunk_)]() mutable {
      score_chunk(chunk);
      return std::move(chunk);
    }));
    next_ += kChunk;
    chunk_ = Chunk{};
    chunk_.first = next_;
  }

  // The hits (in read order) and the rows whose stored embedding is stale (with their read
  // order).
  void finish(std::vector<Hit>& hits, std::vector<std::pair<EntityEmbeddingRow, std::size_t>>& stale) {
    while (!running_.empty()) collect_oldest();
    score_chunk(chunk_);
    take(chunk_);
    hits = std::move(hits_);
    stale = std::move(stale_);
  }

  // Waits for the helpers, keeping nothing.
  void abandon() {
    for (auto& chunk : running_) chunk.wait();
    running_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1024;
  static std::size_t workers() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4); }

  struct Chunk {
    std::vector<EntityEmbeddingRow> rows;
    std::size_t first = 0;                                  // read order of rows[0]
    std::vector<std::pair<std::size_t, Similarity>> kept;   // row index, score
    std::vector<std::size_t> stale;                         // row indexes
  };

  void score_chunk(Chunk& chunk) const {
    StoredEmbedding stored;
    for (std::size_t i = 0; i < chunk.rows.size(); ++i) {
      if (valid_stored_embedding(chunk.rows[i], stored)) {
        auto similarity = score(query_, stored);
        if (similarity.score >= minimum_) chunk.kept.emplace_back(i, similarity);
      } else {
        chunk.stale.push_back(i);
      }
    }
  }
  void take(Chunk& chunk) {
    for (auto [i, similarity] : chunk.kept) {
      auto& row = chunk.rows[i];
      hits_.push_back({std::move(row.id), std::move(row.name), std::move(row.type), similarity, chunk.first + i});
    }
    for (auto i : chunk.stale) {
      chunk.rows[i].embedding.clear();
      stale_.emplace_back(std::move(chunk.rows[i]), chunk.first + i);
    }
  }
  void collect_oldest() {
    Chunk done = running_.front().get();
    running_.pop_front();
    take(done);
  }

  const StoredEmbedding& query_;
  const float minimum_;
  Chunk chunk_;
  std::size_t next_ = 0;
  std::deque<std::future<Chunk>> running_;
  std::vector<Hit> hits_;
  std::vector<std::pair<EntityEmbeddingRow, std::size_t>> stale_;
};

json search(const Args& args, graph::Connection& conn, SentenceEmbedder& provider) {
  const auto query = embed(std::string(first_code_points(args.get<std::string>("query"), kMaxQueryCodePoints)), provider);
  const float minimum = std::clamp(args.get<float>("minScore"), 0.0f, 1.0f);
  const auto limit = graph::clamp_limit(args.get<std::uint32_t>("limit"), kMaxHits);

  Scan scan(query, minimum);
  if (!visit_entity_embedding_rows(conn, [&](EntityEmbeddingRow&& row) { scan.add(std::move(row)); })) {
    scan.abandon();
    return json::array();
  }
  std::vector<Hit> hits;
  std::vector<std::pair<EntityEmbeddingRow, std::size_t>> stale;
  scan.finish(hits, stale);
  // The stale ones are rewritten once the read is over.
  if (!stale.empty()) {
    EmbeddingWriter writer(conn, provider, "backfill");
    for (auto& [row, order] : stale) {
      auto similarity = score(query, writer.write(row.id, row.text));
      if (similarity.score >= minimum) {
        hits.push_back({std::move(row.id), std::move(row.name), std::move(row.type), similarity, order});
      }
    }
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
  // The ontology's writes keep the embedding of every entity they write.
  graph::register_ontology_write_commands(dispatcher, [&provider](graph::Connection& conn, const std::string& id) {
    return refresh_entity_embedding(conn, id, provider);
  });
}

}  // namespace orvane
