// The two mirrors that the workspace window writes into the graph, each whole, in one
// transaction and inside the write marker (graph_db/files.hpp), and the list of the references
// whose target is not known to exist.
//
//   graphdb_ingest_agent_graph {root, nodes: AgentGraphNodeDto[], edges: AgentGraphEdgeDto[], reset}
//     With reset, deletes every AGENT_EDGE and marks every AgentNode inactive; upserts the nodes
//     in order (active; a repeated id keeps the last values; `props` stored as compact JSON with
//     keys in byte order), then the edges whose two ends are active (one per from, rel, to).
//     Any failing statement ends the mirror: the transaction is rolled back and the previous
//     mirror stays. Answers {nodes, edges}, the numbers given.
//   graphdb_ingest_reference_graph {root, resources: ReferenceResourceDto[],
//       references: ReferenceOccurrenceDto[], reset, signature}
//     Checks the ids first ("reference projection contains blank or duplicate resource ids",
//     "reference projection has an invalid endpoint: <id> (<source> -> <target>)"); a non-empty
//     signature equal to the stored one writes nothing; otherwise replaces (with reset) the
//     resources, occurrences and their HAS_REFERENCE / TARGETS links and stores the signature.
//     With reset only the rows that differ from what is stored are written (removed, changed,
//     added); the graph then holds what writing the whole projection afresh would. With `stage`
//     the rows are those staged under that name for the root followed by the ones given, and the
//     stage is consumed ("no reference stage <stage> for <root>" when there is none). Answers
//     {resources, references}, the numbers of rows, also when nothing was written.
//   graphdb_stage_reference_rows {root, stage, resources, references}
//     Keeps the rows, in order, after those staged for the root under the same name (a new name
//     drops an earlier stage of the root), so that a large projection crosses in bounded pieces.
//     Nothing is checked or written until the ingest. Answers {resources, references} staged.
//   graphdb_list_dangling_references {root, limit}
//     Up to `limit` (1..50,000) occurrences whose state is not "live", as DanglingReferenceDto
//     rows, in the engine's order.
//
// Errors are "<step> failed: <engine message>" as graph_db/frame.hpp says; a failure of the
// marker's removal is joined to the body's with "; ".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "graph_db/state.hpp"
#include "lib/dispatcher.hpp"

namespace orvane::graph {

// The command bodies with their arguments decoded (the commands call these; so do the crash
// child and the benchmarks). Throw std::runtime_error with the command's error text.
nlohmann::json ingest_agent_graph(GraphDbState& state, const std::string& root, const nlohmann::json& nodes,
                                  const nlohmann::json& edges, bool reset);
nlohmann::json ingest_reference_graph(GraphDbState& state, const std::string& root, const nlohmann::json& resources,
                                      const nlohmann::json& references, bool reset, const std::string& signature);
nlohmann::json stage_reference_rows(GraphDbState& state, const std::string& root, const std::string& stage,
                                    const nlohmann::json& resources, const nlohmann::json& references);
nlohmann::json ingest_staged_reference_graph(GraphDbState& state, const std::string& root, const std::string& stage,
                                             const nlohmann::json& resources, const nlohmann::json& references,
                                             bool reset, const std::string& signature);

// The input records and the three commands.
void register_agent_mirror_commands(Dispatcher& dispatcher);
void register_reference_commands(Dispatcher& dispatcher);

}  // namespace orvane::graph
