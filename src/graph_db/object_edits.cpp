/*
 * Applies batches of object and relation edits to the `Entity` graph in one transaction, and
 * writes and reads the log of those edits. An edit array reaches an `EditBatch`, which runs the
 * edits in order on the caller's connection and gathers the counts and the `affected` list that
 * become the answer. That list is also the source of a run's log entries, so logging has to come
 * after the last edit and before the commit. Optional relation checks run ahead of everything and
 * can refuse the whole batch. Appending to the log and listing it also work on their own, without
 * any edits.
 */
#include <vector>

#include "graph_db/frame.hpp"
#include "graph_db/ontology_writes.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

// Upper bound of a log listing: a limit of 5000 reads 2000 rows, and 0 reads one.
constexpr std::uint32_t kMaxLogEntries = 2000;

// An object created again under a stored id is overwritten: its props are replaced whole, not
// merged, and its version goes up by one. A new row starts at version 1 with empty attrs and docs,
// which a match leaves as they are.
constexpr const char* kCreate =
    "MERGE (n:Entity {id: $id}) ON CREATE SET n.kind='object', n.name=$name, n.type=$ot, n.objectType=$ot, "
    "n.primaryKey=$pk, n.summary=$summary, n.attrs='', n.docs='', n.props=$props, n.version=1 ON MATCH SET "
    "n.name=$name, n.type=$ot, n.objectType=$ot, n.primaryKey=$pk, n.summary=$summary, n.props=$props, "
    "n.version = n.version + 1";
// Run in this order: both kinds of relation go first, in both directions, because a plain DELETE
// does not remove a node that still has relations.
constexpr const char* kDeleteObject[] = {
    "MATCH (n:Entity {id: $id})-[r:INFERRED_REL]->() DELETE r", "MATCH ()-[r:INFERRED_REL]->(n:Entity {id: $id}) DELETE r",
    "MATCH (n:Entity {id: $id})-[r:REL]->() DELETE r",          "MATCH ()-[r:REL]->(n:Entity {id: $id}) DELETE r",
    "MATCH (n:Entity {id: $id}) DELETE n",
};

// A null or non-integer version counts as 0, which no expected version of 1 or more can equal, so
// a versioned edit of such a row is a conflict.
std::int64_t int_or_zero(const json& value) { return value.is_number_integer() ? value.get<std::int64_t>() : 0; }

// The stored version comes before the expected one: with current 3 and expected 2 the message says
// the version is 3 but 2 was expected.
std::string conflict(const char* op, const std::string& id, std::int64_t current, std::int64_t expected) {
  return std::string(op) + " 충돌: \"" + id + "\" 의 버전이 " + std::to_string(current) + " 이지만 " +
         std::to_string(expected) + " 을(를) 기대했습니다 (다른 곳에서 먼저 변경됨).";
}

// Applies one batch on a connection inside its transaction. Every failing statement ends the
// batch: the engine has already rolled its transaction back, so going on would commit the later
// edits one by one. A missing row is no failure: that edit is skipped.
class EditBatch {
 public:
  // Both arguments are kept by reference and must outlive the batch.
  EditBatch(Connection& conn, const EntityRefresh& refresh) : conn_(conn), refresh_(refresh) {}

  // An op that matches no branch changes nothing and is not counted.
  void apply(const json& edit) {
    const auto& op = edit["op"].get_ref<const std::string&>();
    if (op == "createObject") create_object(edit);
    else if (op == "modifyObject") modify_object(edit);
    else if (op == "deleteObject") delete_object(edit);
    else if (op == "createRelation") create_relation(edit);
    else if (op == "deleteRelation") delete_relation(edit);
  }

  // `affected` lists object edits only, in the order applied; relation edits show up just in their
  // counts.
  json result() const {
    return {{"created", created_},
            {"modified", modified_},
            {"deleted", deleted_},
            {"relationsCreated", relations_created_},
            {"relationsDeleted", relations_deleted_},
            {"affected", affected_}};
  }

 private:
  // The key must be present and hold a string. The reference points into `edit`, so it lives only
  // as long as that does.
  static const std::string& text(const json& edit, const char* key) { return edit[key].get_ref<const std::string&>(); }

  // The first row of `cypher` run with $id, or none.
  std::optional<std::vector<json>> first_row(const char* prepare_step, const char* run_step, const char* cypher,
                                             const std::string& id) {
    auto statement = step(prepare_step, [&] { return conn_.prepare(cypher); });
    // The return type is spelled out because the two returns, nullopt and a row, have different
    // types.
    return step(run_step, [&]() -> std::optional<std::vector<json>> {
      auto result = conn_.execute(statement, {{"id", id}});
      std::vector<json> row;
      if (!result.next(row)) return std::nullopt;
      return row;
    });
  }

  bool exists(const std::string& id, const char* prepare_step, const char* run_step) {
    return first_row(prepare_step, run_step, "MATCH (e:Entity {id: $id}) RETURN e.id", id).has_value();
  }

  // Works as an upsert, so an object that was already there also counts as created. An empty id is
  // skipped.
  void create_object(const json& edit) {
    const auto& id = text(edit, "id");
    if (id.empty()) return;
    auto statement = step("prepare createObject", [&] { return conn_.prepare(kCreate); });
    step("createObject", [&] {
      conn_.execute(statement, {{"id", id},
                                {"name", edit["title"]},
                                {"ot", edit["objectType"]},
                                {"pk", edit["primaryKey"]},
                                {"summary", edit["summary"]},
                                {"props", json_object_str(edit["props"])}});
    });
    // Refreshed after the write, in the same transaction, and before the counting, so that a throw
    // here ends the batch with the edit uncounted.
    throw_if(refresh_(conn_, id));
    ++created_;
    affected_.push_back({{"id", id}, {"op", "createObject"}});
  }

  // Merges the given props into the stored ones at the top level: stored {"a":1,"b":2} with
  // {"b":3} becomes {"a":1,"b":3}. A nested object is replaced whole, and a null is stored as null
  // rather than removing its key.
  void modify_object(const json& edit) {
    const auto& id = text(edit, "id");
    if (id.empty()) return;
    auto row = first_row("prepare modify read", "modify read", "MATCH (n:Entity {id: $id}) RETURN n.props, n.version", id);
    if (!row) return;
    const std::int64_t current = row->size() > 1 ? int_or_zero((*row)[1]) : 0;
    const std::int64_t expected = edit["expectedVersion"].get<std::int64_t>();
    // An expected version below 1 switches the check off. Otherwise a mismatch throws, which ends
    // the whole batch and not just this edit.
    if (expected >= 1 && expected != current) throw std::runtime_error(conflict("modifyObject", id, current, expected));
    // Parsing without exceptions turns empty or malformed text into a discarded value, which is no
    // object, so the merge then starts from {}.
    json props = json::parse(row->empty() || !(*row)[0].is_string() ? std::string() : (*row)[0].get<std::string>(),
                             nullptr, false);
    if (!props.is_object()) props = json::object();
    if (edit["props"].is_object()) {
      for (const auto& [key, value] : edit["props"].items()) props[key] = value;
    }
    // The version rises even when the edit brings no props and the stored ones are written back.
    auto statement = step("prepare modifyObject", [&] {
      return conn_.prepare("MATCH (n:Entity {id: $id}) SET n.props=$props, n.version = n.version + 1");
    });
    step("modifyObject", [&] { conn_.execute(statement, {{"id", id}, {"props", props.dump()}}); });
    throw_if(refresh_(conn_, id));
    ++modified_;
    affected_.push_back({{"id", id}, {"op", "modifyObject"}});
  }

  void delete_object(const json& edit) {
    const auto& id = text(edit, "id");
    if (id.empty() || !exists(id, "prepare delete read", "delete read")) return;
    const std::int64_t expected = edit["expectedVersion"].get<std::int64_t>();
    if (expected >= 1) {
      // Read only when a version is expected; the existence check above has already skipped a
      // missing object.
      auto row = first_row("prepare delete version read", "delete version read",
                           "MATCH (n:Entity {id: $id}) RETURN n.version", id);
      const std::int64_t current = row && !row->empty() ? int_or_zero((*row)[0]) : 0;
      if (current != expected) throw std::runtime_error(conflict("deleteObject", id, current, expected));
    }
    for (const char* cypher : kDeleteObject) {
      auto statement = step("prepare deleteObject", [&] { return conn_.prepare(cypher); });
      step("deleteObject", [&] { conn_.execute(statement, {{"id", id}}); });
    }
    ++deleted_;
    affected_.push_back({{"id", id}, {"op", "deleteObject"}});
  }

  void create_relation(const json& edit) {
    const auto &source = text(edit, "source"), &target = text(edit, "target"), &predicate = text(edit, "predicate");
    if (source.empty() || target.empty() || predicate.empty()) return;
    // Needed for the count: with an end missing, the MATCH below would find nothing and raise no
    // error, yet the relation would be counted as created.
    if (!exists(source, "prepare relation end read", "relation end read") ||
        !exists(target, "prepare relation end read", "relation end read")) {
      return;
    }
    // MERGE includes the predicate, so two entities can hold several relations with different
    // predicates, while repeating one keeps the stored relation and its doc.
    auto statement = step("prepare createRelation", [&] {
      return conn_.prepare(
          "MATCH (a:Entity {id: $s}), (b:Entity {id: $t}) MERGE (a)-[r:REL {predicate: $p}]->(b) ON CREATE SET "
          "r.doc=''");
    });
    step("createRelation", [&] { conn_.execute(statement, {{"s", source}, {"t", target}, {"p", predicate}}); });
    ++relations_created_;
  }

  void delete_relation(const json& edit) {
    const auto &source = text(edit, "source"), &target = text(edit, "target"), &predicate = text(edit, "predicate");
    if (source.empty() || target.empty() || predicate.empty()) return;
    auto statement = step("prepare deleteRelation", [&] {
      return conn_.prepare("MATCH (a:Entity {id: $s})-[r:REL {predicate: $p}]->(b:Entity {id: $t}) DELETE r");
    });
    step("deleteRelation", [&] { conn_.execute(statement, {{"s", source}, {"t", target}, {"p", predicate}}); });
    // Counts the delete statements run, whether or not a relation matched.
    ++relations_deleted_;
  }

  Connection& conn_;
  const EntityRefresh& refresh_;
  // A throw does not reset these, so each attempt at a batch needs a new `EditBatch`.
  std::size_t created_ = 0, modified_ = 0, deleted_ = 0, relations_created_ = 0, relations_deleted_ = 0;
  json affected_ = json::array();
};

// Appends decoded EditLogEntryDto records; an id already logged keeps its first content.
std::size_t append_entries(Connection& conn, const json& entries) {
  if (entries.empty()) return 0;
  auto statement = step("prepare edit-log append", [&] {
    return conn.prepare(
        "MERGE (l:EditLog {id: $id}) ON CREATE SET l.at=$at, l.invocation=$inv, l.action=$action, l.objectType=$ot, "
        "l.op=$op, l.targetId=$tid");
  });
  std::size_t appended = 0;
  for (const json& entry : entries) {
    if (entry["id"].get_ref<const std::string&>().empty()) continue;
    step("edit-log append", [&] {
      conn.execute(statement, {{"id", entry["id"]},
                               {"at", entry["at"]},
                               {"inv", entry["invocation"]},
                               {"action", entry["action"]},
                               {"ot", entry["objectType"]},
                               {"op", entry["op"]},
                               {"tid", entry["targetId"]}});
    });
    // An entry whose id was already logged is counted too; only entries with an empty id are left
    // out.
    ++appended;
  }
  return appended;
}

json append_edit_log(const Args& args, Connection& conn) {
  const auto appended = append_entries(conn, args.value("entries"));
  // Skipped when no entry was written.
  if (appended > 0) checkpoint(conn);
  return {{"appended", appended}};
}

// The log entries of a committed batch's `affected` list, all under the run's invocation.
json run_entries(const json& affected, const json& run) {
  json entries = json::array();
  const auto& invocation = run["invocation"].get_ref<const std::string&>();
  for (std::size_t i = 0; i < affected.size(); ++i) {
    // The id is the invocation and the position in `affected`: run "r7" with two edits logs "r7:0"
    // and "r7:1". Logging the same run again meets the same ids and keeps the first entries.
    entries.push_back({{"id", invocation + ":" + std::to_string(i)},
                       {"at", run["at"]},
                       {"invocation", invocation},
                       {"action", run["action"]},
                       {"objectType", run["objectType"]},
                       {"op", affected[i]["op"]},
                       {"targetId", affected[i]["id"]}});
  }
  return entries;
}

// A log write that failed inside the batch's transaction.
struct LogWriteFailed {};

// Decides between three ways: refused by a check, applied without a log, or applied with its log
// entries. The answer has `logged` only when a log was asked for and no check refused.
json apply_checked_edits(const Args& args, Connection& conn, const EntityRefresh& refresh) {
  const json& edits = args.value("edits");
  if (args.has("checks")) {
    // The command holds the database lock throughout: nothing can write between the counts and the batch.
    if (auto refused = first_found_relation(conn, args.value("checks"))) {
      // A batch that applied nothing supplies the zero counts and the empty `affected`, so a
      // refusal has the same shape as any other answer.
      json answer = EditBatch(conn, refresh).result();
      answer["refusedCheck"] = *refused;
      return answer;
    }
  }
  if (!args.has("log")) return apply_object_edits(conn, edits, refresh);
  const json& run = args.value("log");
  // Entry ids are built from the invocation, so without one nothing is logged.
  if (run["invocation"].get_ref<const std::string&>().empty()) {
    json answer = apply_object_edits(conn, edits, refresh);
    answer["logged"] = 0;
    return answer;
  }
  // The log entries go in the batch's own transaction (one commit). When they fail, that
  // transaction is gone: the batch is applied again without them, since a lost log entry never
  // fails the batch. A failing edit fails the call as without a log.
  try {
    EditBatch batch(conn, refresh);
    std::size_t logged = 0;
    in_transaction(conn, [&] {
      for (const json& edit : edits) batch.apply(edit);
      const json affected = batch.result()["affected"];
      // Only the log write is wrapped: an exception from an edit keeps its own type, passes the
      // handler below and fails the call.
      try {
        logged = append_entries(conn, run_entries(affected, run));
      } catch (const std::exception&) {
        throw LogWriteFailed{};
      }
    });
    json answer = batch.result();
    answer["logged"] = logged;
    return answer;
  } catch (const LogWriteFailed&) {
    // Starts over with a new batch, so counts of the lost attempt do not leak in.
    json answer = apply_object_edits(conn, edits, refresh);
    answer["logged"] = 0;
    return answer;
  }
}

json list_edit_log(const Args& args, Connection& conn) {
  const std::string limit = std::to_string(clamp_limit(args.get<std::uint32_t>("limit"), kMaxLogEntries));
  std::string target = args.get<std::string>("targetId");
  // Trims the target: "  ab " has first 2 and last 3, so two characters from 2 give "ab". A target
  // of blanks alone becomes empty and lists the entries of every target.
  const auto first = target.find_first_not_of(" \t\n\r\f\v");
  target = first == std::string::npos ? std::string()
                                      : target.substr(first, target.find_last_not_of(" \t\n\r\f\v") - first + 1);
  // Newest first, with the id settling equal times. The limit is a clamped number and can go into
  // the text; the target is bound as a parameter.
  const std::string tail =
      " RETURN l.id, l.at, l.invocation, l.action, l.objectType, l.op, l.targetId ORDER BY l.at DESC, l.id DESC "
      "LIMIT " + limit;
  json out = json::array();
  try {
    std::optional<Result> result;
    if (target.empty()) {
      result.emplace(conn.query("MATCH (l:EditLog)" + tail));
    } else {
      auto statement = conn.prepare("MATCH (l:EditLog {targetId: $tid})" + tail);
      result.emplace(conn.execute(statement, {{"tid", target}}));
    }
    Row row;
    // Same order as the RETURN columns above: column i is stored under key i, so the two must
    // change together.
    constexpr const char* kKeys[] = {"id", "at", "invocation", "action", "objectType", "op", "targetId"};
    while (result->next(row)) {
      if (val_str(row, 0).empty()) continue;
      json entry = json::object();
      for (std::size_t i = 0; i < std::size(kKeys); ++i) entry[kKeys[i]] = val_str(row, i);
      out.push_back(std::move(entry));
    }
  } catch (const Error&) {
    // A failing read answers what it has read.
  }
  return out;
}

}  // namespace

// All edits or none: a throw from one leaves through the transaction, and the result is read only
// after it has finished.
json apply_object_edits(Connection& conn, const json& edits, const EntityRefresh& refresh) {
  EditBatch batch(conn, refresh);
  in_transaction(conn, [&] {
    for (const json& edit : edits) batch.apply(edit);
  });
  return batch.result();
}

void register_object_edit_commands(Dispatcher& dispatcher, const EntityRefresh& refresh) {
  // Captures a copy of `refresh`, since the handler runs after this function has returned and each
  // batch holds a reference to it.
  register_framed(dispatcher, "graphdb_apply_object_edits", Frame::R, [refresh](const Args& args, Connection& conn) {
    return apply_checked_edits(args, conn, refresh);
  });
  register_framed(dispatcher, "graphdb_append_edit_log", Frame::R, append_edit_log);
  register_framed(dispatcher, "graphdb_list_edit_log", Frame::S, list_edit_log);
}

}  // namespace orvane::graph
