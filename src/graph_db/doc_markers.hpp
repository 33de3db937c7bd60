// Analysed-document markers: per kind of analysis and source, the change token the source had
// when it was last analysed, in the `AnalyzedDoc` table under the key "<kind>:<relPath>". The
// back end only stores and returns the texts; the front end picks kinds, tokens and times.
//   graphdb_mark_analyzed_doc {root, kind, relPath, token, at} (frame R): creates the marker, or
//     gives the existing one the new token and time; answers null.
//   graphdb_list_analyzed_docs {kind, root?} (frame S): [{relPath, token, at}] of that kind in
//     the engine's order, rows with an empty relPath skipped; a query that fails while running
//     answers the rows read so far.
//   graphdb_clear_analyzed_docs {root, kind} (frame R): deletes the markers of that kind; answers
//     null.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane::graph {

void register_doc_marker_commands(Dispatcher& dispatcher);

}  // namespace orvane::graph
