/*
 * Replaces the inferred types, relations and violations stored in the graph with a new set, and
 * lists the stored violations. The input records are first turned into flat rows; one transaction
 * then clears the old results and writes the rows in batches. A failure at any step inside it
 * therefore leaves the previous set in place.
 */
#include "graph_db/frame.hpp"
#include "graph_db/ontology_writes.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

// The three writes go as batches of rows (graph_db/engine.hpp); a repeated key keeps its last
// record, as writing the records one by one would.
constexpr const char* kTypeWrite = "UNWIND $rows AS r MATCH (e:Entity {id:r.id}) SET e.inferredTypes=r.types";
// A row whose source or target entity does not exist matches nothing and writes nothing. The
// predicate is part of the MERGE pattern, so one pair of entities can hold several relations with
// different predicates.
constexpr const char* kRelationWrite =
    "UNWIND $rows AS r MATCH (a:Entity {id:r.s}), (b:Entity {id:r.t}) MERGE (a)-[x:INFERRED_REL {predicate:r.p}]->(b) "
    "ON CREATE SET x.rule=r.rule ON MATCH SET x.rule=r.rule";
constexpr const char* kViolationWrite =
    "UNWIND $rows AS r MERGE (v:OntologyViolation {id:r.id}) ON CREATE SET v.kind=r.kind, v.severity=r.severity, "
    "v.message=r.message, v.subject=r.subject, v.predicate=r.predicate ON MATCH SET v.kind=r.kind, "
    "v.severity=r.severity, v.message=r.message, v.subject=r.subject, v.predicate=r.predicate";

// Prepares the statement once and runs it for each chunk. `keys` names the fields that identify a
// record: with s, t and p, two rows that differ only in `rule` count as one, and the later rule is
// written.
void write_rows(Connection& conn, const char* cypher, const char* what, json rows,
                std::initializer_list<const char*> keys) {
  if (rows.empty()) return;
  auto statement = step(std::string("prepare ") + what, [&] { return conn.prepare(cypher); });
  // Repeats are dropped before the split, so two rows with the same key cannot land in different
  // chunks.
  for (auto& chunk : chunked(last_per_key(std::move(rows), keys))) {
    step(what, [&] { conn.execute(statement, rows_param(std::move(chunk))); });
  }
}

json list_violations(const Args&, Connection& conn) {
  return step("read ontology violations", [&] {
    auto result = conn.query(
        "MATCH (v:OntologyViolation) RETURN v.id, v.kind, v.severity, v.message, v.subject, v.predicate ORDER BY v.id");
    // Must keep the order of the RETURN columns, since column i is stored under kKeys[i].
    constexpr const char* kKeys[] = {"id", "kind", "severity", "message", "subject", "predicate"};
    json out = json::array();
    Row row;
    while (result.next(row)) {
      json violation = json::object();
      for (std::size_t i = 0; i < std::size(kKeys); ++i) violation[kKeys[i]] = val_str(row, i);
      out.push_back(std::move(violation));
    }
    return out;
  });
}

}  // namespace

json replace_ontology_inferences(Connection& conn, const json& types, const json& relations, const json& violations) {
  json type_rows = json::array(), relation_rows = json::array(), violation_rows = json::array();
  for (const json& record : types) {
    std::string text;
    try {
      // The list is stored as JSON text in one string property, the same form as the '[]' that the
      // clearing step writes. dump() throws on text that is not valid UTF-8, and at this point
      // nothing has been cleared yet.
      text = record["types"].dump();
    } catch (const json::exception& e) {
      throw std::runtime_error(std::string("inferred type serialize failed: ") + e.what());
    }
    type_rows.push_back({{"id", record["entityId"]}, {"types", std::move(text)}});
  }
  for (const json& record : relations) {
    relation_rows.push_back(
        {{"s", record["source"]}, {"t", record["target"]}, {"p", record["predicate"]}, {"rule", record["rule"]}});
  }
  for (const json& record : violations) {
    json row = json::object();
    for (const char* key : {"id", "kind", "severity", "message", "subject", "predicate"}) row[key] = record[key];
    violation_rows.push_back(std::move(row));
  }
  in_transaction(
      conn,
      [&] {
        step("clear inferred relations", [&] { conn.query("MATCH ()-[r:INFERRED_REL]->() DELETE r"); });
        // Resets every entity, so that one missing from the new set does not keep its old types.
        step("clear inferred types", [&] { conn.query("MATCH (e:Entity) SET e.inferredTypes='[]'"); });
        step("clear ontology violations", [&] { conn.query("MATCH (v:OntologyViolation) DELETE v"); });
        // The rows are moved out, which is sound because in_transaction calls this function only
        // once.
        write_rows(conn, kTypeWrite, "inferred type write", std::move(type_rows), {"id"});
        write_rows(conn, kRelationWrite, "inferred relation write", std::move(relation_rows), {"s", "t", "p"});
        write_rows(conn, kViolationWrite, "ontology violation write", std::move(violation_rows), {"id"});
      },
      "inference transaction");
  // Counts the records received, including repeats and those whose entity was not found, not the
  // rows stored.
  return {{"types", types.size()}, {"relations", relations.size()}, {"violations", violations.size()}};
}

void register_inference_commands(Dispatcher& dispatcher) {
  register_framed(dispatcher, "graphdb_replace_ontology_inferences", Frame::R, [](const Args& args, Connection& conn) {
    return replace_ontology_inferences(conn, args.value("inferredTypes"), args.value("inferredRelations"),
                                       args.value("violations"));
  });
  // Frame S lets the list be read from the open database without a root, while the replacement
  // above requires one.
  register_framed(dispatcher, "graphdb_list_ontology_violations", Frame::S, list_violations);
}

}  // namespace orvane::graph
