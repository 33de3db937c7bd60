// The note-link graph beside the ontology: `Note` nodes keyed by path and `LINKS_TO` links.
//   graphdb_sync_graph {nodes: NodeDto[], edges: EdgeDto[], reset, root?} (frame S): with reset,
//     empties the note graph first; upserts the notes in order (a repeated path keeps the last
//     title), then the links whose two ends exist (a link is stored once). No transaction: a
//     failing step leaves the steps before it applied. Answers {nodes, edges}, the numbers given.
//   graphdb_related {id, hops, root?} (frame Q): the note `id` (first, when it exists) and the
//     notes within `hops` links of it in either direction (hops clamped to 1..5), with the
//     outgoing links among them: {nodes: NodeDto[], edges: EdgeDto[]}; an unknown id gives
//     empty lists.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane::graph {

void register_note_link_commands(Dispatcher& dispatcher);

}  // namespace orvane::graph
