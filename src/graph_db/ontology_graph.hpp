// The ontology as a whole.
//   graphdb_ontology_graph {limit, root?} (frame S): the entities as nodes {id, kind, name, type,
//     objectType, inferredTypes (the stored list when it is a JSON array, else []), sources (the
//     stored source-list text, unparsed)} and the relations as edges {source, target, predicate,
//     inferred, rule, sources}: the stated ones, then, while fewer than `limit` stated ones were
//     kept, inferred ones up to `limit` in all. `limit` (clamped to 1..50,000) bounds the nodes
//     and the edges separately, so an edge may name an entity not among the nodes. Rows with an
//     empty id are skipped; a failing query leaves its list empty.
//   graphdb_ontology_stats {root?} (frame S): {objects, activities, relations} (stated relations
//     only); a failing count is 0.
//   graphdb_clear_ontology {root} (frame R): counts, then deletes the inferred and stated
//     relations, the entities, the object types, the analysed-document markers, the edit log and
//     the violations, each on its own; the first failure ends it with the steps before it done.
//     Notes, their links, the agent graph, the references and the mirror signatures stay.
//     Answers {entities, relations (stated plus inferred), objectTypes}, counted before.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane::graph {

void register_ontology_graph_commands(Dispatcher& dispatcher);

}  // namespace orvane::graph
