// The ontology's object types, one `ObjectType` row per type keyed by `apiName`. The back end
// keeps a type as an opaque record: five texts and six lists, each list stored as compact JSON
// text (object keys in ascending byte order) when it is a JSON array, else as "[]".
//   graphdb_upsert_object_type {root, objectType} (frame R): writes the one record, replacing
//     every field of a type that exists (`docs` is set to "" when the row is created and never
//     written afterwards); answers {objectTypes: 1}.
//   graphdb_delete_object_type {root, apiName} (frame R): deletes that row (an unknown name
//     deletes nothing); answers {objectTypes: 0}. Instances and other types naming it stay.
//   graphdb_ingest_schema {root, objectTypes, reset} (frame R): with reset, first deletes every
//     inferred relation, sets every entity's inferredTypes to "[]", deletes every violation and
//     every object type; then writes the records in order. No transaction: a failing statement
//     ends the command, what was written before it stays. Answers the number of records given.
//   graphdb_ontology_schema {root?} (frame S): {objectTypes: [ObjectTypeOut]} in the engine's
//     order, rows with an empty apiName skipped, each stored list parsed back (anything but a
//     JSON array reads as []); a failing query answers the empty list.
// The input record `ObjectTypeDto` takes an object or an array of its values; its five texts
// must be strings when given (null refused), its six lists may be any JSON value.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "graph_db/engine.hpp"
#include "lib/dispatcher.hpp"

namespace orvane::graph {

// Writes decoded ObjectTypeDto records in order with one prepared statement (none for an empty
// list). Throws std::runtime_error "prepare object-type upsert failed: ..." or "object-type
// upsert failed: ..." at the first failure.
void upsert_object_types(Connection& conn, const nlohmann::json& records);

// The object-type listing on `conn`; never throws on a failing query or a malformed value.
nlohmann::json read_object_types(Connection& conn);

void register_object_type_commands(Dispatcher& dispatcher);

}  // namespace orvane::graph
