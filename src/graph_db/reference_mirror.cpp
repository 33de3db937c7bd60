#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "graph_db/reference_rows.hpp"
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

// A projection sent in pieces: its stage's name and the rows so far.
struct Stage {
  std::string name;
  Rows rows;
};

// Throws the first problem with the ids: the projection must be whole before anything is read.
void validate(const Rows& rows) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(rows.resources.size());
  for (const ResourceRow& resource : rows.resources) {
    if (resource.id().empty() || !ids.insert(resource.id()).second) {
      throw std::runtime_error("reference projection contains blank or duplicate resource ids");
    }
  }
  for (const OccurrenceRow& occurrence : rows.references) {
    if (occurrence.id().empty() || !ids.contains(occurrence.source) || !ids.contains(occurrence.target)) {
      throw std::runtime_error("reference projection has an invalid endpoint: " + std::string(occurrence.id()) +
                               " (" + std::string(occurrence.source) + " -> " + std::string(occurrence.target) + ")");
    }
  }
}

bool signature_stored(Connection& conn, const std::string& signature) {
  auto result = step("read reference mirror signature",
                     [&] { return conn.query("MATCH (n:MirrorState {kind: 'reference'}) RETURN n.signature"); });
  Row row;
  return result.next(row) && val_str(row, 0) == signature;
}

// The occurrences as one batched upsert stores them: a repeated id collapsed into its last row,
// kept at the place of the first; its links each once (source and occurrence, occurrence and
// target), in the order they first came.
struct Collapsed {
  std::vector<const OccurrenceRow*> occurrences;
  std::vector<std::pair<std::string_view, std::string_view>> owners;  // (source, occurrence)
  std::vector<std::pair<std::string_view, std::string_view>> aims;    // (occurrence, target)
};

struct PairHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    return std::hash<std::string_view>()(p.first) * 1000003u ^ std::hash<std::string_view>()(p.second);
  }
};

Collapsed collapse(const std::vector<OccurrenceRow>& references) {
  Collapsed out;
  std::unordered_map<std::string_view, std::size_t> at;
  std::unordered_set<std::pair<std::string_view, std::string_view>, PairHash> owned, aimed;
  at.reserve(references.size());
  for (const OccurrenceRow& o : references) {
    auto [it, fresh] = at.try_emplace(o.id(), out.occurrences.size());
    if (fresh)
      out.occurrences.push_back(&o);
    else
      out.occurrences[it->second] = &o;
    if (owned.insert({o.source, o.id()}).second) out.owners.push_back({o.source, o.id()});
    if (aimed.insert({o.id(), o.target}).second) out.aims.push_back({o.id(), o.target});
  }
  return out;
}

// Rows handed to `statement` in chunks of at most batch_rows(), each made by `row(i)`.
template <class MakeRow>
void run_rows(Connection& conn, Statement& statement, std::size_t count, MakeRow&& row, std::string_view name) {
  const std::size_t batch = std::max<std::size_t>(1, batch_rows());
  for (std::size_t from = 0; from < count; from += batch) {
    json chunk = json::array();
    for (std::size_t i = from; i < std::min(count, from + batch); ++i) chunk.push_back(row(i));
    step(name, [&] { conn.execute(statement, rows_param(std::move(chunk))); });
  }
}

json resource_row(const ResourceRow& r) {
  json row = json::object();
  for (std::size_t i = 0; i < kResourceWidth; ++i) row[kResourceFields[i]] = std::string(r.fields[i]);
  return row;
}
json occurrence_row(const OccurrenceRow& o) {
  json row = json::object();
  for (std::size_t i = 0; i < kOccurrenceWidth; ++i) row[kOccurrenceFields[i]] = std::string(o.fields[i]);
  row["metadata"] = std::string(o.metadata);
  return row;
}

// A 64-bit FNV-1a digest of texts, each ended by the byte 0xff (which no UTF-8 text holds): what a
// stored row holds.
struct Digest {
  std::uint64_t h = 1469598103934665603ull;
  void add(std::string_view text) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xffu) * 1099511628211ull;
  }
};

std::uint64_t digest_of(const ResourceRow& r) {
  Digest d;
  for (const auto& f : r.fields) d.add(f);
  return d.h;
}
std::uint64_t digest_of(const OccurrenceRow& o) {
  Digest d;
  for (const auto& f : o.fields) d.add(f);
  d.add(o.metadata);
  d.add(o.source);
  d.add(o.target);
  return d.h;
}

// What the graph holds of the mirror, per id: the digest of each resource's fields, of each
// occurrence's fields with its one owner and one target (an occurrence with other than one of
// each is marked, and goes).
struct StoredOccurrence {
  Digest fields;
  std::string source, target;
  int owners = 0, targets = 0;
};
// Looks up a std::string key by a view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
struct Stored {
  std::unordered_map<std::string, std::uint64_t, TextHash, std::equal_to<>> resources;
  std::unordered_map<std::string, StoredOccurrence, TextHash, std::equal_to<>> occurrences;
};

Stored read_stored(Connection& conn) {
  Stored stored;
  Row row;
  {
    auto result = step("read stored reference resources", [&] {
      return conn.query(
          "MATCH (n:RefResource) RETURN n.id, n.kind, n.locator, n.title, n.state, n.version, n.lastSeenAt, "
          "n.deletedAt");
    });
    while (result.next(row)) {
      Digest d;
      for (std::size_t i = 0; i < kResourceWidth; ++i) d.add(val_str(row, i));
      stored.resources.emplace(val_str(row, 0), d.h);
    }
  }
  {
    auto result = step("read stored reference occurrences", [&] {
      return conn.query(
          "MATCH (n:RefOccurrence) RETURN n.id, n.targetLocator, n.kind, n.location, n.policy, n.state, n.metadata");
    });
    while (result.next(row)) {
      StoredOccurrence o;
      for (std::size_t i = 0; i <= kOccurrenceWidth; ++i) o.fields.add(val_str(row, i));
      stored.occurrences.emplace(val_str(row, 0), std::move(o));
    }
  }
  {
    auto result = step("read stored reference ownership", [&] {
      return conn.query("MATCH (s:RefResource)-[:HAS_REFERENCE]->(o:RefOccurrence) RETURN o.id, s.id");
    });
    while (result.next(row)) {
      auto it = stored.occurrences.find(val_str(row, 0));
      if (it == stored.occurrences.end()) continue;
      if (++it->second.owners == 1) it->second.source = val_str(row, 1);
    }
  }
  {
    auto result = step("read stored reference targets", [&] {
      return conn.query("MATCH (o:RefOccurrence)-[:TARGETS]->(t:RefResource) RETURN o.id, t.id");
    });
    while (result.next(row)) {
      auto it = stored.occurrences.find(val_str(row, 0));
      if (it == stored.occurrences.end()) continue;
      if (++it->second.targets == 1) it->second.target = val_str(row, 1);
    }
  }
  return stored;
}

std::uint64_t digest_of(const StoredOccurrence& o) {
  if (o.owners != 1 || o.targets != 1) return 0;
  Digest d = o.fields;
  d.add(o.source);
  d.add(o.target);
  return d.h;
}

constexpr const char* kResourceUpdate =
    "UNWIND $rows AS r WITH r, r.id AS a MATCH (n:RefResource {id: a}) SET n.kind=r.kind, n.locator=r.locator, "
    "n.title=r.title, n.state=r.state, n.version=r.version, n.lastSeenAt=r.lastSeenAt, n.deletedAt=r.deletedAt";
constexpr const char* kOccurrenceDelete =
    "UNWIND $rows AS r WITH r.id AS a MATCH (n:RefOccurrence {id: a}) DETACH DELETE n";
constexpr const char* kResourceDelete = "UNWIND $rows AS r WITH r.id AS a MATCH (n:RefResource {id: a}) DETACH DELETE n";

void write_signature(Connection& conn, const std::string& signature) {
  if (signature.empty()) return;
  auto upsert = step("prepare reference mirror signature", [&] { return conn.prepare(kSignatureUpsert); });
  step("write reference mirror signature", [&] { conn.execute(upsert, {{"signature", signature}}); });
}

// Creates (into tables that hold none of their ids) or merges the resources and occurrences
// given, with their links.
void write_rows(Connection& conn, const std::vector<const ResourceRow*>& resources, const Collapsed& refs,
                bool create) {
  if (!resources.empty()) {
    auto upsert = step("prepare reference resource upsert",
                       [&] { return conn.prepare(create ? kResourceCreate : kResourceUpsert); });
    run_rows(conn, upsert, resources.size(), [&](std::size_t i) { return resource_row(*resources[i]); },
             "reference resource upsert");
  }
  if (refs.occurrences.empty()) return;
  auto occurrence = step("prepare reference occurrence upsert",
                         [&] { return conn.prepare(create ? kOccurrenceCreate : kOccurrenceUpsert); });
  auto ownership = step("prepare reference ownership upsert", [&] {
    return conn.prepare(create ? link_create("source", "RefResource", "occurrence", "RefOccurrence", "HAS_REFERENCE")
                               : kOwnershipUpsert);
  });
  auto target = step("prepare reference target upsert", [&] {
    return conn.prepare(create ? link_create("occurrence", "RefOccurrence", "target", "RefResource", "TARGETS")
                               : kTargetUpsert);
  });
  run_rows(conn, occurrence, refs.occurrences.size(), [&](std::size_t i) { return occurrence_row(*refs.occurrences[i]); },
           "reference occurrence upsert");
  run_rows(conn, ownership, refs.owners.size(),
           [&](std::size_t i) {
             return json{{"source", std::string(refs.owners[i].first)}, {"occurrence", std::string(refs.owners[i].second)}};
           },
           "reference ownership upsert");
  run_rows(conn, target, refs.aims.size(),
           [&](std::size_t i) {
             return json{{"occurrence", std::string(refs.aims[i].first)}, {"target", std::string(refs.aims[i].second)}};
           },
           "reference target upsert");
}

void reset_tables(Connection& conn) {
  step("reset reference targets", [&] { conn.query("MATCH ()-[r:TARGETS]->() DELETE r"); });
  step("reset reference ownership", [&] { conn.query("MATCH ()-[r:HAS_REFERENCE]->() DELETE r"); });
  step("reset reference occurrences", [&] { conn.query("MATCH (n:RefOccurrence) DELETE n"); });
  step("reset reference resources", [&] { conn.query("MATCH (n:RefResource) DELETE n"); });
}

// With reset, the graph is brought to hold exactly the projection: what is stored and unchanged
// stays, the rest is deleted, updated or created, so that a change costs about its own rows.
// When most of what is stored would go (or an occurrence id has more than one owner or target
// among the rows) the tables are emptied and written whole, as without anything stored.
void replace_rows(Connection& conn, const Rows& rows, const Collapsed& refs, bool single, Stored stored) {
  std::vector<const ResourceRow*> all_resources;
  all_resources.reserve(rows.resources.size());
  for (const auto& r : rows.resources) all_resources.push_back(&r);
  const std::size_t stored_count = stored.resources.size() + stored.occurrences.size();

  std::vector<const ResourceRow*> new_resources, changed_resources;
  std::vector<std::string> gone_resources, gone_occurrences;
  Collapsed new_refs;
  if (single) {
    for (const ResourceRow* r : all_resources) {
      auto it = stored.resources.find(r->id());
      if (it == stored.resources.end()) {
        new_resources.push_back(r);
      } else {
        if (it->second != digest_of(*r)) changed_resources.push_back(r);
        stored.resources.erase(it);
      }
    }
    for (auto& [id, digest] : stored.resources) gone_resources.push_back(id);
    for (const OccurrenceRow* o : refs.occurrences) {
      auto it = stored.occurrences.find(o->id());
      if (it != stored.occurrences.end()) {
        const bool same = digest_of(it->second) == digest_of(*o);
        if (!same) gone_occurrences.push_back(it->first);
        stored.occurrences.erase(it);
        if (same) continue;
      }
      new_refs.occurrences.push_back(o);
      new_refs.owners.push_back({o->source, o->id()});
      new_refs.aims.push_back({o->id(), o->target});
    }
    for (auto& [id, o] : stored.occurrences) gone_occurrences.push_back(id);
  }
  const std::size_t going = gone_resources.size() + gone_occurrences.size() + changed_resources.size();
  if (!single || (stored_count > 0 && going * 2 > stored_count)) {
    reset_tables(conn);
    write_rows(conn, all_resources, refs, true);
    return;
  }
  auto ids = [](const std::vector<std::string>& list) {
    return [&list](std::size_t i) { return json{{"id", list[i]}}; };
  };
  if (!gone_occurrences.empty()) {
    auto remove = step("prepare reference occurrence removal", [&] { return conn.prepare(kOccurrenceDelete); });
    run_rows(conn, remove, gone_occurrences.size(), ids(gone_occurrences), "reference occurrence removal");
  }
  if (!gone_resources.empty()) {
    auto remove = step("prepare reference resource removal", [&] { return conn.prepare(kResourceDelete); });
    run_rows(conn, remove, gone_resources.size(), ids(gone_resources), "reference resource removal");
  }
  if (!changed_resources.empty()) {
    auto update = step("prepare reference resource update", [&] { return conn.prepare(kResourceUpdate); });
    run_rows(conn, update, changed_resources.size(), [&](std::size_t i) { return resource_row(*changed_resources[i]); },
             "reference resource update");
  }
  write_rows(conn, new_resources, new_refs, true);
}

// Into empty tables the projection goes in transactions of a bounded number of rows (the
// engine holds an open transaction's rows in memory, and a transaction of a large workspace's
// whole projection took gigabytes and minutes): the resources, then the occurrences with their
// links, then the signature. A failure empties the tables again, so that they hold what they held
// before, and the next ingest, finding no signature, writes the whole projection.
void write_fresh(Connection& conn, const Rows& rows, const Collapsed& refs, const std::string& signature) {
  const std::size_t per = std::max<std::size_t>(1, batch_rows()) * 10;
  try {
    for (std::size_t from = 0; from < rows.resources.size(); from += per) {
      std::vector<const ResourceRow*> part;
      for (std::size_t i = from; i < std::min(rows.resources.size(), from + per); ++i) part.push_back(&rows.resources[i]);
      in_transaction(conn, [&] { write_rows(conn, part, Collapsed{}, true); }, "reference graph transaction");
    }
    // with one owner and one target an occurrence's links stand at its own place in their lists
    for (std::size_t from = 0; from < refs.occurrences.size(); from += per) {
      const std::size_t to = std::min(refs.occurrences.size(), from + per);
      Collapsed part;
      part.occurrences.assign(refs.occurrences.begin() + from, refs.occurrences.begin() + to);
      part.owners.assign(refs.owners.begin() + from, refs.owners.begin() + to);
      part.aims.assign(refs.aims.begin() + from, refs.aims.begin() + to);
      in_transaction(conn, [&] { write_rows(conn, {}, part, true); }, "reference graph transaction");
    }
    in_transaction(conn, [&] { write_signature(conn, signature); }, "reference graph transaction");
  } catch (...) {
    try {
      in_transaction(conn, [&] { reset_tables(conn); }, "reference graph transaction");
    } catch (...) {
      // the first failure is the answer; the tables hold no signature either way
    }
    throw;
  }
}

void ingest_reference_graph_txn(Connection& conn, const Rows& rows, bool reset, const std::string& signature) {
  validate(rows);
  if (!signature.empty() && signature_stored(conn, signature)) return;
  const Collapsed refs = collapse(rows.references);
  const bool single = refs.owners.size() == refs.occurrences.size() && refs.aims.size() == refs.occurrences.size();
  Stored stored = reset && single ? read_stored(conn) : Stored{};
  if (reset && single && stored.resources.empty() && stored.occurrences.empty()) {
    write_fresh(conn, rows, refs, signature);
    return;
  }
  in_transaction(
      conn,
      [&] {
        // a failed statement has already rolled the engine's transaction back
        if (reset) {
          replace_rows(conn, rows, refs, single, std::move(stored));
        } else {
          std::vector<const ResourceRow*> resources;
          for (const auto& r : rows.resources) resources.push_back(&r);
          write_rows(conn, resources, refs, false);
        }
        write_signature(conn, signature);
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

namespace {

json ingest_rows(GraphDbState& state, const std::string& root, const Rows& rows, bool reset,
                 const std::string& signature) {
  return run_in_marked_frame(state, root, kReferenceWrite, [&](Connection& conn) {
    ingest_reference_graph_txn(conn, rows, reset, signature);
    return json{{"resources", rows.resources.size()}, {"references", rows.references.size()}};
  });
}

// The stage of `root` named `name`, taken out of the state; null when there is none by that name.
std::shared_ptr<Stage> take_stage(GraphDbState& state, const std::string& root, const std::string& name) {
  std::lock_guard lock(state.reference_stages_mutex);
  auto it = state.reference_stages.find(root);
  if (it == state.reference_stages.end()) return nullptr;
  auto stage = std::static_pointer_cast<Stage>(it->second);
  if (stage->name != name) return nullptr;
  state.reference_stages.erase(it);
  return stage;
}

}  // namespace

bool reference_signature_stored(GraphDbState& state, const std::string& root, const std::string& signature) {
  if (signature.empty()) return false;
  return run_in_frame(state, Frame::R, root, [&](Connection& conn) { return json(signature_stored(conn, signature)); })
      .get<bool>();
}

json ingest_reference_rows(GraphDbState& state, const std::string& root, const Rows& rows, bool reset,
                           const std::string& signature) {
  return ingest_rows(state, root, rows, reset, signature);
}

json ingest_reference_graph(GraphDbState& state, const std::string& root, const json& resources,
                            const json& references, bool reset, const std::string& signature) {
  Rows rows;
  rows.add(resources, references);
  return ingest_rows(state, root, rows, reset, signature);
}

json stage_reference_rows(GraphDbState& state, const std::string& root, const std::string& name,
                          const json& resources, const json& references) {
  if (name.empty()) throw std::runtime_error("reference stage has no name");
  std::lock_guard lock(state.reference_stages_mutex);
  auto& slot = state.reference_stages[root];
  auto stage = std::static_pointer_cast<Stage>(slot);
  if (!stage || stage->name != name) {
    // a new projection for the root: the pieces of an earlier one that never came to its ingest go
    stage = std::make_shared<Stage>();
    stage->name = name;
    slot = stage;
  }
  stage->rows.add(resources, references);
  return json{{"resources", stage->rows.resources.size()}, {"references", stage->rows.references.size()}};
}

json ingest_staged_reference_graph(GraphDbState& state, const std::string& root, const std::string& name,
                                   const json& resources, const json& references, bool reset,
                                   const std::string& signature) {
  auto stage = take_stage(state, root, name);
  if (!stage) throw std::runtime_error("no reference stage " + name + " for " + root);
  stage->rows.add(resources, references);
  auto release = [&] {
    // a large projection's rows were many small blocks: the freed ones go back to the system
    stage.reset();
    ::malloc_trim(0);
  };
  try {
    json answer = ingest_rows(state, root, stage->rows, reset, signature);
    release();
    return answer;
  } catch (...) {
    release();
    throw;
  }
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
    auto& state = ctx.states.get<GraphDbState>();
    if (args.has("stage")) {
      return ingest_staged_reference_graph(state, args.get<std::string>("root"), args.get<std::string>("stage"),
                                           args.value("resources"), args.value("references"), args.get<bool>("reset"),
                                           args.get<std::string>("signature"));
    }
    return ingest_reference_graph(state, args.get<std::string>("root"), args.value("resources"),
                                  args.value("references"), args.get<bool>("reset"), args.get<std::string>("signature"));
  });
  dispatcher.use_lane("graphdb_ingest_reference_graph", kLane, kLaneThreads);
  dispatcher.register_command("graphdb_stage_reference_rows", [](const Args& args, const CallContext& ctx) {
    return stage_reference_rows(ctx.states.get<GraphDbState>(), args.get<std::string>("root"),
                                args.get<std::string>("stage"), args.value("resources"), args.value("references"));
  });
  dispatcher.use_lane("graphdb_stage_reference_rows", kLane, kLaneThreads);
  register_framed(dispatcher, "graphdb_list_dangling_references", Frame::R, list_dangling);
}

}  // namespace orvane::graph
