// The ontology's writes and the reads that go with them, all framed (graph_db/frame.hpp). Each
// write below ends with a checkpoint (`checkpoint`, frame.hpp; bind and append only when they
// wrote a row), so that a killed writer's log the engine cannot replay costs no earlier write.
//
// Ingest and sources (frame R, no transaction: each statement commits by itself)
//   graphdb_ingest_ontology {root, entities: OntologyEntityDto[], relations: OntologyRelDto[],
//       source: OntologySourceDto, reset}
//     With reset, deletes every inferred relation, violation, relation and entity first. Each
//     entity is merged by id (a known one keeps kind, objectType, primaryKey, props, version and
//     inferredTypes), `source` merged into its list, its embedding refreshed; a failure ends the
//     command (what was written stays). Each relation is merged by (source, predicate, target)
//     with `source` merged into its list; relation failures are skipped. Answers the two lengths.
//   graphdb_remove_ontology_source {root, kind, reference, prefix}: drops the matching sources
//     (graph_db/sources.hpp) from every relation and entity; those left without a source are
//     deleted, an entity with all its relations; then the analysed-document markers of that path
//     (or of the folder, with prefix). Failures inside are skipped. Answers null.
//   graphdb_rename_ontology_source {root, kind, from, to}: moves the sources whose ref is exactly
//     `from` to `to` in every entity and relation, and the two markers of `from`. Answers null.
//
// Object instances
//   graphdb_list_objects {objectType, limit} (frame S): up to `limit` (1..5000) entities of kind
//     object whose objectType or type is the trimmed objectType (any, when it is blank), as
//     ObjectInstanceOut; a failing read answers what was read.
//   graphdb_get_object {id} (frame S): that entity as ObjectInstanceOut, or null.
//   graphdb_get_objects {ids} (frame S): the same for each id, in order, in one call.
//   graphdb_bind_instances {root, bindings: EntityBindingDto[]} (frame R): gives each entity
//     without an objectType the binding's type, key and props, and refreshes its embedding;
//     an entity already bound is never bound again. Answers {bound}.
//   graphdb_count_relations {id, predicate, otherId, incoming} (frame S): the asserted relations
//     of that predicate from (or, incoming, to) `id` whose other end is not `otherId`.
//   graphdb_count_relation_checks {checks: RelationCheckDto[]} (frame S): the same count for each
//     check {id, predicate, otherId, incoming}, in order, in one call.
//
// Object edits and their log
//   graphdb_apply_object_edits {root, edits: ObjectEditDto[], checks?: RelationCheckDto[],
//       log?: EditLogRunDto} (frame R): first the relation checks, counted as
//     graphdb_count_relation_checks counts them, in order, under the same locks: the first that
//     finds a relation refuses the batch, nothing written, and the answer is ObjectEditResultOut
//     with zero counts and `refusedCheck`, that check's index. Otherwise the batch in one
//     transaction; the first failing edit (a statement, a version conflict, an embedding) rolls
//     all of it back and is the answer. Answers ObjectEditResultOut. With `log` {invocation, at,
//     action, objectType}, the batch's affected objects are logged in its transaction as
//     graphdb_append_edit_log logs them, entry i with id "<invocation>:<i>", op and targetId from
//     `affected`; the answer's `logged` is the number appended. When the log write fails, the
//     batch is applied again without it and `logged` is 0 (a lost log entry never fails the batch).
//   graphdb_append_edit_log {root, entries: EditLogEntryDto[]} (frame R): an id already logged
//     keeps its first content; answers {appended}, the entries with an id.
//   graphdb_list_edit_log {targetId, limit} (frame S): newest first, at most 1..2000 entries.
//
// Inferences
//   graphdb_replace_ontology_inferences {root, inferredTypes, inferredRelations, violations}
//     (frame R): replaces the three result sets in one transaction; a failure leaves the previous
//     ones whole. Answers {types, relations, violations}, the three lengths.
//   graphdb_list_ontology_violations (frame S): every violation ordered by id.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "graph_db/engine.hpp"
#include "graph_db/sources.hpp"
#include "lib/dispatcher.hpp"

namespace orvane::graph {

// Recomputes the stored embedding of the entity `id` on `conn`: the error text, or none.
using EntityRefresh = std::function<std::optional<std::string>(Connection& conn, const std::string& id)>;

// The command bodies with decoded arguments (the commands call these; so do the benchmarks).
// They throw std::runtime_error with the command's error text.
nlohmann::json ingest_ontology(Connection& conn, const nlohmann::json& entities, const nlohmann::json& relations,
                               const OntologySource& source, bool reset, const EntityRefresh& refresh);
void remove_ontology_source(Connection& conn, const std::string& kind, const std::string& reference, bool prefix);
void rename_ontology_source(Connection& conn, const std::string& kind, const std::string& from,
                            const std::string& to);
nlohmann::json apply_object_edits(Connection& conn, const nlohmann::json& edits, const EntityRefresh& refresh);
// The index of the first of `checks` (decoded RelationCheckDto records) that counts a relation, or none.
std::optional<std::size_t> first_found_relation(Connection& conn, const nlohmann::json& checks);
nlohmann::json replace_ontology_inferences(Connection& conn, const nlohmann::json& types,
                                           const nlohmann::json& relations, const nlohmann::json& violations);

// The input records and the commands above; `refresh` keeps the written entities' embeddings.
void register_ontology_write_commands(Dispatcher& dispatcher, EntityRefresh refresh);

// Registration of each group (called by register_ontology_write_commands).
void register_ontology_ingest_commands(Dispatcher& dispatcher, const EntityRefresh& refresh);
void register_object_instance_commands(Dispatcher& dispatcher, const EntityRefresh& refresh);
void register_object_edit_commands(Dispatcher& dispatcher, const EntityRefresh& refresh);
void register_inference_commands(Dispatcher& dispatcher);

// Throws std::runtime_error with `error` when there is one.
void throw_if(const std::optional<std::string>& error);

}  // namespace orvane::graph
