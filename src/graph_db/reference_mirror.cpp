#include <unordered_set>

#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "lib/records.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr std::uint32_t kMaxDangling = 50000;

constexpr const char* kResourceUpsert =
    "MERGE (n:RefResource {id: $id}) ON CREATE SET n.kind=$kind, n.locator=$locator, n.title=$title, "
    "n.state=$state, n.version=$version, n.lastSeenAt=$lastSeenAt, n.deletedAt=$deletedAt ON MATCH SET "
    "n.kind=$kind, n.locator=$locator, n.title=$title, n.state=$state, n.version=$version, "
    "n.lastSeenAt=$lastSeenAt, n.deletedAt=$deletedAt";
constexpr const char* kOccurrenceUpsert =
    "MERGE (n:RefOccurrence {id: $id}) ON CREATE SET n.targetLocator=$targetLocator, n.kind=$kind, "
    "n.location=$location, n.policy=$policy, n.state=$state, n.metadata=$metadata ON MATCH SET "
    "n.targetLocator=$targetLocator, n.kind=$kind, n.location=$location, n.policy=$policy, n.state=$state, "
    "n.metadata=$metadata";
constexpr const char* kOwnershipUpsert =
    "MATCH (s:RefResource {id: $source}), (o:RefOccurrence {id: $occurrence}) MERGE (s)-[:HAS_REFERENCE]->(o)";
constexpr const char* kTargetUpsert =
    "MATCH (o:RefOccurrence {id: $occurrence}), (t:RefResource {id: $target}) MERGE (o)-[:TARGETS]->(t)";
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
        if (!resources.empty()) {
          auto upsert = step("prepare reference resource upsert", [&] { return conn.prepare(kResourceUpsert); });
          json params = json::object();
          for (const json& resource : resources) {
            for (const char* key : kResourceFields) params[key] = resource[key];
            step("reference resource upsert", [&] { conn.execute(upsert, params); });
          }
        }
        if (!references.empty()) {
          auto occurrence = step("prepare reference occurrence upsert", [&] { return conn.prepare(kOccurrenceUpsert); });
          auto ownership = step("prepare reference ownership upsert", [&] { return conn.prepare(kOwnershipUpsert); });
          auto target = step("prepare reference target upsert", [&] { return conn.prepare(kTargetUpsert); });
          json params = json::object(), owner = json::object(), aim = json::object();
          for (const json& ref : references) {
            for (const char* key : kOccurrenceFields) params[key] = ref[key];
            params["metadata"] = ref["metadata"].dump();
            step("reference occurrence upsert", [&] { conn.execute(occurrence, params); });
            owner["source"] = ref["sourceId"];
            owner["occurrence"] = ref["id"];
            step("reference ownership upsert", [&] { conn.execute(ownership, owner); });
            aim["occurrence"] = ref["id"];
            aim["target"] = ref["targetId"];
            step("reference target upsert", [&] { conn.execute(target, aim); });
          }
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
