/*
 * Writes extracted entities and relations together with the sources they came from, and later
 * removes or renames a source across all of them. Each entity and relation stores its source list
 * as JSON text; ingesting merges one source into it, and removing takes sources out and deletes
 * whatever has none left. Removal and renaming first read all rows into memory, then write row by
 * row and pass over failures. The markers of analysed documents follow their path, and each
 * operation that gets as far as its writes ends with a checkpoint.
 */
#include <vector>

#include "graph_db/frame.hpp"
#include "graph_db/ontology_writes.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr const char* kEntityDocsRead = "MATCH (e:Entity {id: $id}) RETURN e.docs";
// `kind` is set on creation only, so an entity met again keeps its first kind while its other
// fields are overwritten.
constexpr const char* kEntityUpsert =
    "MERGE (e:Entity {id: $id}) ON CREATE SET e.kind=$kind, e.name=$name, e.type=$type, e.summary=$summary, "
    "e.attrs=$attrs, e.docs=$docs ON MATCH SET e.name=$name, e.type=$type, e.summary=$summary, e.attrs=$attrs, "
    "e.docs=$docs";
constexpr const char* kRelDocRead =
    "MATCH (a:Entity {id: $s})-[r:REL {predicate: $p}]->(b:Entity {id: $t}) RETURN r.doc";
// Both ends are matched before the MERGE, so a relation to an entity that is not stored writes
// nothing. Source, predicate and target together identify a relation; a repeat only updates its
// source list.
constexpr const char* kRelUpsert =
    "MATCH (a:Entity {id: $s}), (b:Entity {id: $t}) MERGE (a)-[r:REL {predicate: $p}]->(b) ON CREATE SET "
    "r.doc=$docs ON MATCH SET r.doc=$docs";

constexpr const char* kAllRelations = "MATCH (a:Entity)-[r:REL]->(b:Entity) RETURN a.id, b.id, r.predicate, r.doc";
constexpr const char* kAllEntities = "MATCH (e:Entity) RETURN e.id, e.docs";
constexpr const char* kSetRelDoc = "MATCH (a:Entity {id:$s})-[r:REL {predicate:$p}]->(b:Entity {id:$t}) SET r.doc=$doc";
constexpr const char* kDeleteRel = "MATCH (a:Entity {id:$s})-[r:REL {predicate:$p}]->(b:Entity {id:$t}) DELETE r";
constexpr const char* kSetEntityDocs = "MATCH (e:Entity {id:$id}) SET e.docs=$docs";
// Run in this order: relations of both tables and directions go first, because a plain DELETE does
// not remove a node that still has any.
constexpr const char* kDeleteEntity[] = {
    "MATCH (n:Entity {id: $id})-[r:INFERRED_REL]->() DELETE r", "MATCH ()-[r:INFERRED_REL]->(n:Entity {id: $id}) DELETE r",
    "MATCH (n:Entity {id: $id})-[r:REL]->() DELETE r",          "MATCH ()-[r:REL]->(n:Entity {id: $id}) DELETE r",
    "MATCH (n:Entity {id: $id}) DELETE n",
};

// The first column of the first row as text; empty when there is no row.
std::string first_text(Result& result) {
  Row row;
  return result.next(row) ? val_str(row, 0) : std::string();
}

struct StoredRelation {
  std::string source, target, predicate, doc;
};
struct StoredEntity {
  std::string id, docs;
};

// Every relation with its source list; none when the read fails. Read whole before any write.
std::vector<StoredRelation> read_relations(Connection& conn) {
  std::vector<StoredRelation> out;
  try {
    auto result = conn.query(kAllRelations);
    Row row;
    while (result.next(row)) out.push_back({val_str(row, 0), val_str(row, 1), val_str(row, 2), val_str(row, 3)});
  } catch (const Error&) {
    // Rows read before the failure are dropped too, so callers work on the full set or on none.
    out.clear();
  }
  return out;
}

// Collected whole for the same reason as the relations: callers change entities while they walk
// the list.
std::vector<StoredEntity> read_entities(Connection& conn) {
  std::vector<StoredEntity> out;
  try {
    auto result = conn.query(kAllEntities);
    Row row;
    while (result.next(row)) out.push_back({val_str(row, 0), val_str(row, 1)});
  } catch (const Error&) {
    out.clear();
  }
  return out;
}

// Prepares `cypher` and runs it with `params`, ignoring a failure of either: the source commands
// go on with the next row.
void run_ignoring(Connection& conn, const char* cypher, const json& params) {
  try {
    auto statement = conn.prepare(cypher);
    conn.execute(statement, params);
  } catch (const Error&) {
  }
}

// The keys are the $s, $t and $p of kSetRelDoc and kDeleteRel; the caller adds $doc where the
// statement has it.
json relation_key(const StoredRelation& r) { return {{"s", r.source}, {"t", r.target}, {"p", r.predicate}}; }

// Moves a marker to a new path by deleting and recreating it, as the path is part of its key:
// "ontology:a.md" becomes "ontology:b.md". Without a marker under the old key nothing happens.
void move_marker(Connection& conn, const std::string& kind, const std::string& from, const std::string& to) {
  try {
    auto read = conn.prepare("MATCH (d:AnalyzedDoc {key:$k}) RETURN d.token, d.at");
    auto result = conn.execute(read, {{"k", kind + ":" + from}});
    Row row;
    if (!result.next(row)) return;
    // Copied out before the delete, since the new marker takes over both values.
    const std::string token = val_str(row, 0), at = val_str(row, 1);
    auto remove = conn.prepare("MATCH (d:AnalyzedDoc {key:$k}) DELETE d");
    conn.execute(remove, {{"k", kind + ":" + from}});
    // MERGE rather than CREATE, because the target path may already have a marker; that one then
    // takes the moved token and time.
    auto merge = conn.prepare(
        "MERGE (d:AnalyzedDoc {key: $key}) ON CREATE SET d.kind=$kind, d.relPath=$rel, d.token=$token, d.at=$at "
        "ON MATCH SET d.relPath=$rel, d.token=$token, d.at=$at");
    conn.execute(merge, {{"key", kind + ":" + to}, {"kind", kind}, {"rel", to}, {"token", token}, {"at", at}});
  } catch (const Error&) {
  }
}

OntologySource source_of(const json& record) {
  return {record["kind"].get<std::string>(), record["ref"].get<std::string>(), record["title"].get<std::string>()};
}

}  // namespace

// Entities go before relations, since a relation is written only when both its ends are stored. An
// entity failure ends the call, whereas a relation that fails is passed over. The answer holds the
// sizes of the input lists, so it includes relations that were not written.
json ingest_ontology(Connection& conn, const json& entities, const json& relations, const OntologySource& source,
                     bool reset, const EntityRefresh& refresh) {
  if (reset) {
    // Relations are deleted ahead of the entities they hang on.
    step("reset inferred relations", [&] { conn.query("MATCH ()-[r:INFERRED_REL]->() DELETE r"); });
    step("reset ontology violations", [&] { conn.query("MATCH (v:OntologyViolation) DELETE v"); });
    step("reset relations", [&] { conn.query("MATCH ()-[r:REL]->() DELETE r"); });
    step("reset entities", [&] { conn.query("MATCH (e:Entity) DELETE e"); });
  }
  if (!entities.empty()) {
    auto read = step("prepare entity docs read", [&] { return conn.prepare(kEntityDocsRead); });
    auto upsert = step("prepare entity upsert", [&] { return conn.prepare(kEntityUpsert); });
    for (const json& entity : entities) {
      const std::string& id = entity["id"].get_ref<const std::string&>();
      // The upsert replaces the whole list, so the stored one must be read first or earlier
      // sources would be lost. An entity listed twice finds here what its first round wrote; a new
      // one gives an empty text.
      const std::string stored = step("entity docs read", [&] {
        auto result = conn.execute(read, {{"id", id}});
        return first_text(result);
      });
      step("entity upsert", [&] {
        conn.execute(upsert, {{"id", id},
                              {"kind", entity["kind"]},
                              {"name", entity["name"]},
                              {"type", entity["type"]},
                              {"summary", entity["summary"]},
                              {"attrs", entity["attrs"]},
                              {"docs", merge_source_json(stored, source)}});
      });
      // Called after each upsert, so it works on the values just written; an error it returns ends
      // the ingest.
      throw_if(refresh(conn, id));
    }
  }
  if (!relations.empty()) {
    auto read = step("prepare relation docs read", [&] { return conn.prepare(kRelDocRead); });
    auto upsert = step("prepare relation upsert", [&] { return conn.prepare(kRelUpsert); });
    for (const json& relation : relations) {
      json params = {{"s", relation["source"]}, {"t", relation["target"]}, {"p", relation["predicate"]}};
      std::string stored;
      try {
        auto result = conn.execute(read, params);
        stored = first_text(result);
      } catch (const Error&) {
        // An unread list counts as none.
      }
      // Added only after the read, whose statement has no $docs parameter.
      params["docs"] = merge_source_json(stored, source);
      try {
        conn.execute(upsert, params);
      } catch (const Error&) {
        // A relation that cannot be written is left out; the next one follows.
      }
    }
  }
  checkpoint(conn);
  return {{"entities", entities.size()}, {"relations", relations.size()}};
}

// Takes a source out of each relation and entity. A row with two sources that loses one is
// rewritten with the other, and a row that loses its last is deleted. With `prefix`, `reference`
// stands for a folder and what lies below it.
void remove_ontology_source(Connection& conn, const std::string& kind, const std::string& reference, bool prefix) {
  // Works on a copy of the rows, so deleting relations in the loop does not disturb a running
  // query.
  for (const auto& relation : read_relations(conn)) {
    auto removed = remove_source_json(relation.doc, kind, reference, prefix);
    // No value means there is nothing to change, so the row is not written.
    if (!removed) continue;
    json params = relation_key(relation);
    if (removed->any_left) {
      params["doc"] = removed->text;
      run_ignoring(conn, kSetRelDoc, params);
    } else {
      run_ignoring(conn, kDeleteRel, params);
    }
  }
  for (const auto& entity : read_entities(conn)) {
    auto removed = remove_source_json(entity.docs, kind, reference, prefix);
    if (!removed) continue;
    if (removed->any_left) {
      run_ignoring(conn, kSetEntityDocs, {{"id", entity.id}, {"docs", removed->text}});
    } else {
      // This also deletes relations of the entity that still have sources of their own, because
      // they cannot outlast one of their ends.
      for (const char* cypher : kDeleteEntity) run_ignoring(conn, cypher, {{"id", entity.id}});
    }
  }
  if (prefix) {
    // The added slash keeps the match to whole path parts: "notes" covers "notes" and "notes/a.md"
    // but not "notes2/a.md".
    run_ignoring(conn, "MATCH (d:AnalyzedDoc) WHERE d.relPath = $ref OR d.relPath STARTS WITH $child DELETE d",
                 {{"ref", reference}, {"child", reference + "/"}});
  } else {
    run_ignoring(conn, "MATCH (d:AnalyzedDoc) WHERE d.relPath = $ref DELETE d", {{"ref", reference}});
  }
  checkpoint(conn);
}

// Replaces one reference by another in the source lists and moves the markers. Entities and
// relations themselves stay, and lists for which the helper returns no value are not written.
void rename_ontology_source(Connection& conn, const std::string& kind, const std::string& from, const std::string& to) {
  // An equal pair has nothing to rename, and an empty path would name no document.
  if (from == to || from.empty() || to.empty()) return;
  for (const auto& entity : read_entities(conn)) {
    if (auto renamed = rename_source_json(entity.docs, kind, from, to)) {
      run_ignoring(conn, kSetEntityDocs, {{"id", entity.id}, {"docs", *renamed}});
    }
  }
  for (const auto& relation : read_relations(conn)) {
    if (auto renamed = rename_source_json(relation.doc, kind, from, to)) {
      json params = relation_key(relation);
      params["doc"] = *renamed;
      run_ignoring(conn, kSetRelDoc, params);
    }
  }
  // Both kinds of marker are tried, whatever `kind` is; one that does not exist is skipped.
  for (const char* marker : {"ontology", "schema"}) move_marker(conn, marker, from, to);
  checkpoint(conn);
}

void register_ontology_ingest_commands(Dispatcher& dispatcher, const EntityRefresh& refresh) {
  // `refresh` is captured by value because the handler outlives this call.
  register_framed(dispatcher, "graphdb_ingest_ontology", Frame::R, [refresh](const Args& args, Connection& conn) {
    return ingest_ontology(conn, args.value("entities"), args.value("relations"), source_of(args.value("source")),
                           args.get<bool>("reset"), refresh);
  });
  register_framed(dispatcher, "graphdb_remove_ontology_source", Frame::R, [](const Args& args, Connection& conn) {
    remove_ontology_source(conn, args.get<std::string>("kind"), args.get<std::string>("reference"),
                           args.get<bool>("prefix"));
    // The removal has no result to report, so the answer is JSON null.
    return json(nullptr);
  });
  register_framed(dispatcher, "graphdb_rename_ontology_source", Frame::R, [](const Args& args, Connection& conn) {
    rename_ontology_source(conn, args.get<std::string>("kind"), args.get<std::string>("from"),
                           args.get<std::string>("to"));
    return json(nullptr);
  });
}

}  // namespace orvane::graph
