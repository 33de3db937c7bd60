#include <string>
#include <unordered_set>

#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "lib/records.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr std::uint32_t kMaxDangling = 50000;

// Rows go as `UNWIND $rows` lists. After the reset has emptied the tables in this transaction the
// rows are created: the keys are distinct (resource ids are checked, occurrence rows collapsed per
// id), so CREATE stores what MERGE would, without a key lookup per row inside a transaction that
// grows with every chunk. Without the reset they are merged beside what is stored.
constexpr const char* kResourceCreate =
    "UNWIND $rows AS r CREATE (n:RefResource {id: r.id, kind: r.kind, locator: r.locator, title: r.title, "
    "state: r.state, version: r.version, lastSeenAt: r.lastSeenAt, deletedAt: r.deletedAt})";
constexpr const char* kResourceUpsert =
    "UNWIND $rows AS r MERGE (n:RefResource {id: r.id}) ON CREATE SET n.kind=r.kind, n.locator=r.locator, "
    "n.title=r.title, n.state=r.state, n.version=r.version, n.lastSeenAt=r.lastSeenAt, n.deletedAt=r.deletedAt "
    "ON MATCH SET n.kind=r.kind, n.locator=r.locator, n.title=r.title, n.state=r.state, n.version=r.version, "
    "n.lastSeenAt=r.lastSeenAt, n.deletedAt=r.deletedAt";
constexpr const char* kOccurrenceCreate =
    "UNWIND $rows AS r CREATE (n:RefOccurrence {id: r.id, targetLocator: r.targetLocator, kind: r.kind, "
    "location: r.location, policy: r.policy, state: r.state, metadata: r.metadata})";
constexpr const char* kOccurrenceUpsert =
    "UNWIND $rows AS r MERGE (n:RefOccurrence {id: r.id}) ON CREATE SET n.targetLocator=r.targetLocator, "
    "n.kind=r.kind, n.location=r.location, n.policy=r.policy, n.state=r.state, n.metadata=r.metadata ON MATCH SET "
    "n.targetLocator=r.targetLocator, n.kind=r.kind, n.location=r.location, n.policy=r.policy, n.state=r.state, "
    "n.metadata=r.metadata";
// The links after the reset: each end is matched on its key bound to a plain variable, one end a
// query part, so that the engine joins the chunk with the table by hashing (a key taken from a
// field of the row inside the pattern makes it look each row up on its own, slower the larger the
// open transaction: a 20,000-note projection took minutes). The ends exist (the ids are checked,
// the nodes written before) and each pair comes once, so CREATE stores what MERGE would. The
// engine cannot MERGE in this form; without the reset the links are merged row by row.
std::string link_create(const char* from_key, const char* from_label, const char* to_key, const char* to_label,
                        const char* rel) {
  return std::string("UNWIND $rows AS r WITH r.") + from_key + " AS a, r." + to_key + " AS b MATCH (x:" + from_label +
         " {id: a}) WITH x, b MATCH (y:" + to_label + " {id: b}) CREATE (x)-[:" + rel + "]->(y)";
}
constexpr const char* kOwnershipUpsert =
    "UNWIND $rows AS r MERGE (s:RefResource {id: r.source}) MERGE (o:RefOccurrence {id: r.occurrence}) "
    "MERGE (s)-[:HAS_REFERENCE]->(o)";
constexpr const char* kTargetUpsert =
    "UNWIND $rows AS r MERGE (o:RefOccurrence {id: r.occurrence}) MERGE (t:RefResource {id: r.target}) "
    "MERGE (o)-[:TARGETS]->(t)";
constexpr const char* kSignatureUpsert =
    "MERGE (n:MirrorState {kind: 'reference'}) ON CREATE SET n.signature=$signature ON MATCH SET "
    "n.signature=$signature";

constexpr const char* kResourceFields[] = {"id", "kind", "locator", "title", "state", "version", "lastSeenAt", "deletedAt"};
constexpr const char* kOccurrenceFields[] = {"id", "targetLocator", "kind", "location", "policy", "state"};

// Throws the first problem with the ids: the projection must be whole before anything is read.
void validate(const json& resources, const json& references) {
  std::unordered_set<std::string> ids;
  for (const json& resource : resources) {
    const auto& id = resource["id"].get_ref<const std::string&>();
    if (id.empty() || !ids.insert(id).second) {
      throw std::runtime_error("reference projection contains blank or duplicate resource ids");
    }
  }
  for (const json& occurrence : references) {
    const auto& id = occurrence["id"].get_ref<const std::string&>();
    const auto& source = occurrence["sourceId"].get_ref<const std::string&>();
    const auto& target = occurrence["targetId"].get_ref<const std::string&>();
    if (id.empty() || !ids.contains(source) || !ids.contains(target)) {
      throw std::runtime_error("reference projection has an invalid endpoint: " + id + " (" + source + " -> " +
                               target + ")");
    }
  }
}

bool signature_stored(Connection& conn, const std::string& signature) {
  auto result = step("read reference mirror signature",
                     [&] { return conn.query("MATCH (n:MirrorState {kind: 'reference'}) RETURN n.signature"); });
  Row row;
  return result.next(row) && val_str(row, 0) == signature;
}

void ingest_reference_graph_txn(Connection& conn, const json& resources, const json& references, bool reset,
                                const std::string& signature) {
  validate(resources, references);
  if (!signature.empty() && signature_stored(conn, signature)) return;
  in_transaction(
      conn,
      [&] {
        if (reset) {
          step("reset reference targets", [&] { conn.query("MATCH ()-[r:TARGETS]->() DELETE r"); });
          step("reset reference ownership", [&] { conn.query("MATCH ()-[r:HAS_REFERENCE]->() DELETE r"); });
          step("reset reference occurrences", [&] { conn.query("MATCH (n:RefOccurrence) DELETE n"); });
          step("reset reference resources", [&] { conn.query("MATCH (n:RefResource) DELETE n"); });
        }
        // The rows go in chunks (an occurrence id given twice as its last row, its links each
        // once); a failed statement has already rolled the engine's transaction back.
        auto run_chunks = [&](Statement& upsert, json rows, std::string_view name) {
          for (auto& chunk : chunked(std::move(rows))) {
            step(name, [&] { conn.execute(upsert, rows_param(std::move(chunk))); });
          }
        };
        if (!resources.empty()) {
          auto upsert = step("prepare reference resource upsert",
                             [&] { return conn.prepare(reset ? kResourceCreate : kResourceUpsert); });
          json rows = json::array();
          for (const json& resource : resources) {
            json row = json::object();
            for (const char* key : kResourceFields) row[key] = resource[key];
            rows.push_back(std::move(row));
          }
          run_chunks(upsert, std::move(rows), "reference resource upsert");
        }
        if (!references.empty()) {
          auto occurrence = step("prepare reference occurrence upsert",
                                 [&] { return conn.prepare(reset ? kOccurrenceCreate : kOccurrenceUpsert); });
          auto ownership = step("prepare reference ownership upsert", [&] {
            return conn.prepare(reset ? link_create("source", "RefResource", "occurrence", "RefOccurrence", "HAS_REFERENCE")
                                      : kOwnershipUpsert);
          });
          auto target = step("prepare reference target upsert", [&] {
            return conn.prepare(reset ? link_create("occurrence", "RefOccurrence", "target", "RefResource", "TARGETS")
                                      : kTargetUpsert);
          });
          json occurrences = json::array(), owners = json::array(), aims = json::array();
          for (const json& ref : references) {
            json row = json::object();
            for (const char* key : kOccurrenceFields) row[key] = ref[key];
            row["metadata"] = ref["metadata"].dump();
            occurrences.push_back(std::move(row));
            owners.push_back({{"source", ref["sourceId"]}, {"occurrence", ref["id"]}});
            aims.push_back({{"occurrence", ref["id"]}, {"target", ref["targetId"]}});
          }
          run_chunks(occurrence, last_per_key(std::move(occurrences), {"id"}), "reference occurrence upsert");
          run_chunks(ownership, last_per_key(std::move(owners), {"source", "occurrence"}), "reference ownership upsert");
          run_chunks(target, last_per_key(std::move(aims), {"occurrence", "target"}), "reference target upsert");
        }
        if (!signature.empty()) {
          auto upsert = step("prepare reference mirror signature", [&] { return conn.prepare(kSignatureUpsert); });
          step("write reference mirror signature", [&] { conn.execute(upsert, {{"signature", signature}}); });
        }
      },
      "reference graph transaction");
}

json list_dangling(const Args& args, Connection& conn) {
  const auto limit = clamp_limit(args.get<std::uint32_t>("limit"), kMaxDangling);
  auto result = step("list dangling references", [&] {
    return conn.query(
        "MATCH (s:RefResource)-[:HAS_REFERENCE]->(o:RefOccurrence)-[:TARGETS]->(t:RefResource) WHERE o.state <> "
        "'live' RETURN o.id, s.id, t.id, o.targetLocator, o.kind, o.location, o.policy, o.state, o.metadata, "
        "s.kind, s.locator, s.title, t.kind, t.title, t.state LIMIT " +
        std::to_string(limit));
  });
  static constexpr const char* kKeys[] = {"id",         "sourceId",   "targetId",      "targetLocator", "kind",
                                          "location",   "policy",     "state",         "metadata",      "sourceKind",
                                          "sourceLocator", "sourceTitle", "targetKind", "targetTitle",   "targetState"};
  json rows = json::array();
  Row row;
  while (result.next(row)) {
    json out = json::object();
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
      if (std::string_view(kKeys[i]) == "metadata") {
        auto parsed = json::parse(val_str(row, i), nullptr, false);
        out[kKeys[i]] = parsed.is_object() ? std::move(parsed) : json::object();
      } else {
        out[kKeys[i]] = val_str(row, i);
      }
    }
    rows.push_back(std::move(out));
  }
  return rows;
}

}  // namespace

json ingest_reference_graph(GraphDbState& state, const std::string& root, const json& resources,
                            const json& references, bool reset, const std::string& signature) {
  return run_in_marked_frame(state, root, kReferenceWrite, [&](Connection& conn) {
    ingest_reference_graph_txn(conn, resources, references, reset, signature);
    return json{{"resources", resources.size()}, {"references", references.size()}};
  });
}

void register_reference_commands(Dispatcher& dispatcher) {
  const ArgType text = ArgType::parse("string");
  std::vector<RecordField> resource, occurrence;
  for (const char* key : kResourceFields) resource.push_back({key, text});
  for (const char* key : {"id", "sourceId", "targetId", "targetLocator", "kind", "location", "policy", "state"}) {
    occurrence.push_back({key, text});
  }
  occurrence.push_back({"metadata", ArgType::parse("any")});
  dispatcher.register_record("ReferenceResourceDto", field_record("ReferenceResourceDto", std::move(resource)),
                             RecordForm::ObjectOrArray);
  dispatcher.register_record("ReferenceOccurrenceDto", field_record("ReferenceOccurrenceDto", std::move(occurrence)),
                             RecordForm::ObjectOrArray);
  dispatcher.register_command("graphdb_ingest_reference_graph", [](const Args& args, const CallContext& ctx) {
    return ingest_reference_graph(ctx.states.get<GraphDbState>(), args.get<std::string>("root"),
                                  args.value("resources"), args.value("references"), args.get<bool>("reset"),
                                  args.get<std::string>("signature"));
  });
  dispatcher.use_lane("graphdb_ingest_reference_graph", kLane, kLaneThreads);
  register_framed(dispatcher, "graphdb_list_dangling_references", Frame::R, list_dangling);
}

}  // namespace orvane::graph
