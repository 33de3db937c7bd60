// The embedding commands, on the graph lane:
//   graphdb_reindex_embeddings {root} (frame R): embeds and stores every entity, in read order,
//     stopping at the first failed write (the rows before it stay written); answers
//     {indexed, provider}, provider "apple-natural-language" when any entity got a sentence
//     vector, else "local-feature-hash".
//   graphdb_semantic_search {query, limit, minScore, root?} (frame S): a blank query answers []
//     without touching the database; otherwise the query (its first 4,000 code points) is
//     embedded and every entity scored against it, stale stored embeddings rewritten on the way;
//     the hits scoring at least minScore (clamped to 0..1) by score, then name bytes, then read
//     order; at most `limit` (0 counts as 1, at most 500) of
//     {id, name, type, score, provider}.
// It also registers the ontology's writes (graph_db/ontology_writes.hpp), each entity they write
// re-embedded with the same provider.
#pragma once

#include "lib/dispatcher.hpp"
#include "ontology_embedding/embedding.hpp"

namespace orvane {

// `provider` gives the sentence embeddings and must outlive the dispatcher.
void register_ontology_embedding_commands(Dispatcher& dispatcher,
                                          embedding::SentenceEmbedder& provider = embedding::native_sentence_embedder());

}  // namespace orvane
