// The entities' embeddings in the graph database: recomputing and storing one entity's, reading
// every entity with its stored embedding, and taking a stored embedding when it still belongs to
// the entity's text (rewriting it when not). All run on the caller's connection, under the
// caller's database lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "graph_db/engine.hpp"
#include "ontology_embedding/embedding.hpp"

namespace orvane::embedding {

// One entity as the search and the reindex read it.
struct EntityEmbeddingRow {
  std::string id;
  std::string name;
  std::string type;
  std::string text;       // the entity text (embedding.hpp, entity_text)
  std::string embedding;  // the stored text, as found
};

// Recomputes and stores the embedding of the entity `id` (nothing when there is none). Answers
// the error text of the step that failed ("embedding read failed: <engine message>", ...), or
// none.
std::optional<std::string> refresh_entity_embedding(graph::Connection& conn, const std::string& id,
                                                    SentenceEmbedder& provider = native_sentence_embedder());

// Calls `visit` with every entity that has an id, in the engine's order. Answers false when the
// read failed (the rows visited before it were seen).
bool visit_entity_embedding_rows(graph::Connection& conn, const std::function<void(EntityEmbeddingRow&&)>& visit);

// Every entity with an id; empty when the read fails.
std::vector<EntityEmbeddingRow> read_entity_embedding_rows(graph::Connection& conn);

// Writes fresh embeddings on one connection, preparing the write once. `step` names the writes
// in error texts: "prepare embedding <step> failed: ...", "embedding <step> failed: ...".
class EmbeddingWriter {
 public:
  EmbeddingWriter(graph::Connection& conn, SentenceEmbedder& provider, std::string step);

  // Embeds `text`, stores it as entity `id`'s embedding and answers it. Throws
  // std::runtime_error with the error text.
  StoredEmbedding write(const std::string& id, const std::string& text);
  // Stores the serialized embedding as entity `id`'s. Throws as write does.
  void store(const std::string& id, const std::string& serialized);

 private:
  graph::Connection& conn_;
  SentenceEmbedder& provider_;
  std::string step_;
  std::optional<graph::Statement> statement_;
};

// The stored embedding when it reads and its fingerprint is that of the entity's text.
std::optional<StoredEmbedding> valid_stored_embedding(const EntityEmbeddingRow& row);
// The same into `out`, reusing its storage: whether the stored embedding is valid.
bool valid_stored_embedding(const EntityEmbeddingRow& row, StoredEmbedding& out);

// The row's valid stored embedding, else a fresh one written back ("embedding backfill failed:
// ..."); or the error text.
std::variant<StoredEmbedding, std::string> load_or_refresh_embedding(graph::Connection& conn, const EntityEmbeddingRow& row,
                                                                     SentenceEmbedder& provider = native_sentence_embedder());

}  // namespace orvane::embedding
