/*
 * Keeps each entity's embedding in the graph in step with its text. The six text columns are
 * joined into one text, embedded, and written back as JSON whose fingerprint later tells whether
 * the text has changed. Both the refresh of one entity and the backfill of a row end in
 * `EmbeddingWriter`, while the bulk read hands out rows for callers to check or repair. Runtime
 * errors in those two paths come back as message strings instead of being thrown.
 */
#include "ontology_embedding/store.hpp"

#include <stdexcept>

#include "graph_db/frame.hpp"

namespace orvane::embedding {

namespace {

using nlohmann::json;

// The entity text's columns are read in its own order everywhere, so that what the refresh
// stores and what the search checks are fingerprints of one text.
constexpr const char* kReadOne =
    "MATCH (e:Entity {id:$id}) RETURN e.name, e.type, e.objectType, e.summary, e.attrs, e.props";
// Results are read by position: the id is column 0, the six text columns start at 1 and the
// embedding is 7. Reordering this list means changing those indexes too.
constexpr const char* kReadAll =
    "MATCH (e:Entity) RETURN e.id, e.name, e.type, e.objectType, e.summary, e.attrs, e.props, e.embedding";
constexpr const char* kWrite = "MATCH (e:Entity {id:$id}) SET e.embedding=$embedding";

// The entity text from the six columns starting at `first`.
std::string text_from(const graph::Row& row, std::size_t first) {
  std::array<std::string, 6> columns;
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = graph::val_str(row, first + i);
  return entity_text(columns);
}

}  // namespace

// Returns the error message, or none on success. An entity that is not found also counts as
// success, and the provider is then not asked.
std::optional<std::string> refresh_entity_embedding(graph::Connection& conn, const std::string& id,
                                                    SentenceEmbedder& provider) {
  try {
    auto read = graph::step("prepare embedding read", [&] { return conn.prepare(kReadOne); });
    auto result = graph::step("embedding read", [&] { return conn.execute(read, json{{"id", id}}); });
    graph::Row row;
    if (!graph::step("embedding read", [&] { return result.next(row); })) return std::nullopt;
    std::string text = text_from(row, 0);
    EmbeddingWriter(conn, provider, "write").write(id, text);
    return std::nullopt;
  } catch (const std::runtime_error& e) {
    return std::string(e.what());
  }
}

// False means the read failed, possibly after some rows were already visited. Rows without an id
// are skipped, since nothing could be written back to them.
bool visit_entity_embedding_rows(graph::Connection& conn, const std::function<void(EntityEmbeddingRow&&)>& visit) {
  try {
    auto result = conn.query(kReadAll);
    graph::Row row;
    while (result.next(row)) {
      EntityEmbeddingRow out;
      out.id = graph::val_str(row, 0);
      if (out.id.empty()) continue;
      out.name = graph::val_str(row, 1);
      out.type = graph::val_str(row, 2);
      out.text = text_from(row, 1);
      out.embedding = graph::val_str(row, 7);
      visit(std::move(out));
    }
    return true;
  } catch (const graph::Error&) {
    return false;
  }
}

// All or nothing: rows gathered before a failure are dropped, so an empty result can mean either
// no entities or a failed read.
std::vector<EntityEmbeddingRow> read_entity_embedding_rows(graph::Connection& conn) {
  std::vector<EntityEmbeddingRow> rows;
  if (!visit_entity_embedding_rows(conn, [&](EntityEmbeddingRow&& row) { rows.push_back(std::move(row)); })) {
    rows.clear();
  }
  return rows;
}

// `step` only labels errors: "backfill" gives "prepare embedding backfill" and "embedding
// backfill".
EmbeddingWriter::EmbeddingWriter(graph::Connection& conn, SentenceEmbedder& provider, std::string step)
    : conn_(conn), provider_(provider), step_(std::move(step)) {}

StoredEmbedding EmbeddingWriter::write(const std::string& id, const std::string& text) {
  StoredEmbedding embedding = embed(text, provider_);
  store(id, serialize(embedding));
  return embedding;
}

// The statement is prepared on first use and kept, so one writer serving many entities prepares
// once. If preparing throws, nothing is kept and the next call tries again.
void EmbeddingWriter::store(const std::string& id, const std::string& serialized) {
  if (!statement_) {
    statement_ = graph::step("prepare embedding " + step_, [&] { return conn_.prepare(kWrite); });
  }
  graph::step("embedding " + step_, [&] { conn_.execute(*statement_, json{{"id", id}, {"embedding", serialized}}); });
}

// Parsing must come first, because `out` is unspecified when it fails. A fingerprint that differs
// means the text changed after the embedding was stored.
bool valid_stored_embedding(const EntityEmbeddingRow& row, StoredEmbedding& out) {
  return parse_stored_into(row.embedding, out) && out.fingerprint == fingerprint(row.text);
}

std::optional<StoredEmbedding> valid_stored_embedding(const EntityEmbeddingRow& row) {
  StoredEmbedding out;
  if (!valid_stored_embedding(row, out)) return std::nullopt;
  return out;
}

// Gives the embedding or an error message. A valid stored one is returned without asking the
// provider or touching the database; otherwise a new one is made from `row.text` and saved.
std::variant<StoredEmbedding, std::string> load_or_refresh_embedding(graph::Connection& conn, const EntityEmbeddingRow& row,
                                                                     SentenceEmbedder& provider) {
  if (auto stored = valid_stored_embedding(row)) return std::move(*stored);
  try {
    return EmbeddingWriter(conn, provider, "backfill").write(row.id, row.text);
  } catch (const std::runtime_error& e) {
    return std::string(e.what());
  }
}

}  // namespace orvane::embedding
