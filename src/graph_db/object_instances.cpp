/*
 * Answers reads of stored entities as object instances, gives untyped entities an object type, and
 * counts relations that lead to some id other than a given one. The list and the reads by id fetch
 * the same columns, which one function turns into JSON by position. Binding goes entity by entity
 * through read, write and refresh, and checkpoints at the end if it wrote. One counter, with its
 * prepared statements, serves both count commands and the search for the first check that finds a
 * relation.
 */
#include "graph_db/frame.hpp"
#include "graph_db/ontology_writes.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr std::uint32_t kMaxObjects = 5000;
// The order is a contract with instance(), which reads these columns by index 0 to 7. The leading
// space lets the text follow a MATCH clause directly.
constexpr const char* kColumns =
    " RETURN e.id, e.objectType, e.name, e.primaryKey, e.summary, e.props, e.docs, e.version";

// Stored props read back: an object, else {}.
json props_object(const std::string& text) {
  // With exceptions off, broken text parses to a discarded value, which is no object, so it ends
  // as {} just like "[1]" or an empty string.
  json parsed = json::parse(text, nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

// One row of kColumns as ObjectInstanceOut; null for an empty id.
json instance(const std::vector<json>& row, const Row& raw) {
  std::string id = val_str(raw, 0);
  if (id.empty()) return nullptr;
  json out = json::object();
  out["id"] = std::move(id);
  out["objectType"] = val_str(raw, 1);
  out["title"] = val_str(raw, 2);
  out["primaryKey"] = val_str(raw, 3);
  out["summary"] = val_str(raw, 4);
  out["props"] = props_object(val_str(raw, 5));
  out["sources"] = val_str(raw, 6);
  // The version comes from the JSON form of the row because the number type has to be checked; a
  // null, a missing column or a non-integer gives 0.
  out["version"] = row.size() > 7 && row[7].is_number_integer() ? row[7].get<std::int64_t>() : 0;
  return out;
}

json list_objects(const Args& args, Connection& conn) {
  const std::string limit = std::to_string(clamp_limit(args.get<std::uint32_t>("limit"), kMaxObjects));
  std::string type = args.get<std::string>("objectType");
  const auto first = type.find_first_not_of(" \t\n\r\f\v");
  // Trims both ends: for "  Pump " the first kept index is 2 and the last is 5, so the length is 5
  // - 2 + 1 = 4. A text of blanks only becomes empty and lists objects of every type.
  type = first == std::string::npos ? std::string() : type.substr(first, type.find_last_not_of(" \t\n\r\f\v") - first + 1);
  json out = json::array();
  try {
    std::optional<Result> result;
    if (type.empty()) {
      result.emplace(conn.query(std::string("MATCH (e:Entity) WHERE e.kind = 'object'") + kColumns + " LIMIT " + limit));
    } else {
      // The type is bound as $ot, so quotes in it cannot change the query. The parentheses keep
      // both alternatives under the kind test.
      auto statement = conn.prepare(std::string("MATCH (e:Entity) WHERE e.kind = 'object' AND (e.objectType = $ot OR "
                                                "e.type = $ot)") + kColumns + " LIMIT " + limit);
      result.emplace(conn.execute(statement, {{"ot", type}}));
    }
    // Rows are read twice over: as text (val_str) and as JSON values for the version.
    std::vector<json> values;
    Row raw;
    while (result->next(raw)) {
      // The buffer is reused between rows; without the clear, index 7 would keep pointing at the
      // first row's version.
      values.clear();
      for (std::size_t i = 0; i < raw.size(); ++i) values.push_back(value_to_json(raw, i));
      // LIMIT has already counted this row, so a skipped one makes the answer shorter than the
      // limit.
      if (json one = instance(values, raw); !one.is_null()) out.push_back(std::move(one));
    }
  } catch (const Error&) {
    // A failing read answers what it has read.
  }
  return out;
}

// Reads instances by id through one prepared statement: each as ObjectInstanceOut, or null.
class InstanceReader {
 public:
  explicit InstanceReader(Connection& conn)
      : conn_(conn),
        statement_(step("prepare get object", [&] { return conn.prepare(std::string("MATCH (e:Entity {id: $id})") + kColumns); })) {}

  // Finds an entity of whatever kind, as the query has no kind filter. An unknown id gives null,
  // and unlike in list_objects a database error is not swallowed here.
  json read(const std::string& id) {
    return step("get object", [&] {
      auto result = conn_.execute(statement_, {{"id", id}});
      Row raw;
      if (!result.next(raw)) return json(nullptr);
      std::vector<json> values;
      for (std::size_t i = 0; i < raw.size(); ++i) values.push_back(value_to_json(raw, i));
      return instance(values, raw);
    });
  }

 private:
  // Held by reference, so the connection must outlive the reader.
  Connection& conn_;
  Statement statement_;
};

json get_object(const Args& args, Connection& conn) { return InstanceReader(conn).read(args.get<std::string>("id")); }

json get_objects(const Args& args, Connection& conn) {
  json out = json::array();
  const auto ids = args.get<std::vector<std::string>>("ids");
  if (ids.empty()) return out;
  InstanceReader reader(conn);
  // Nulls are kept, so answer i belongs to ids[i]; an id given twice is read twice.
  for (const auto& id : ids) out.push_back(reader.read(id));
  return out;
}

// Writes only to entities whose stored objectType is empty, so an existing binding is not
// replaced. If an id comes twice, the second round reads the type set by the first and skips it,
// and `bound` counts it once.
json bind_instances(const Args& args, Connection& conn, const EntityRefresh& refresh) {
  std::size_t bound = 0;
  // Prepared on first use and kept for the remaining bindings; a call with nothing to bind never
  // prepares the write.
  std::optional<Statement> read, bind;
  for (const json& binding : args.value("bindings")) {
    // Each binding must have these keys, and get_ref throws when the value is not a string.
    const auto& id = binding["id"].get_ref<const std::string&>();
    const auto& type = binding["objectType"].get_ref<const std::string&>();
    if (id.empty() || type.empty()) continue;
    if (!read) read.emplace(step("prepare bind read", [&] { return conn.prepare("MATCH (n:Entity {id: $id}) RETURN n.objectType"); }));
    bool unbound = false;
    try {
      auto result = conn.execute(*read, {{"id", id}});
      Row row;
      // Without a row this stays false, so an id that is not stored is skipped and not created.
      unbound = result.next(row) && val_str(row, 0).empty();
    } catch (const Error&) {
      // An entity that cannot be read is left as it is.
    }
    if (!unbound) continue;
    if (!bind) {
      bind.emplace(step("prepare bind", [&] {
        return conn.prepare("MATCH (n:Entity {id: $id}) SET n.objectType=$ot, n.primaryKey=$pk, n.props=$props");
      }));
    }
    step("bind", [&] {
      conn.execute(*bind, {{"id", id}, {"ot", type}, {"pk", binding["primaryKey"]}, {"props", json_object_str(binding["props"])}});
    });
    // Runs after the write so that the refresh meets the new type and props.
    throw_if(refresh(conn, id));
    ++bound;
  }
  if (bound > 0) checkpoint(conn);
  return {{"bound", bound}};
}

// Counts, per check, the asserted relations of a predicate from (or, incoming, to) an id whose
// other end is another id; each direction's statement is prepared once.
class RelationCounter {
 public:
  explicit RelationCounter(Connection& conn) : conn_(conn) {}

  // If id A has relations p to B and to C, then count(A, p, B, false) is 1, as the one to B is
  // left out.
  std::int64_t count(const std::string& id, const std::string& predicate, const std::string& other, bool incoming) {
    // A reference to the member, so the emplace below fills the slot that later calls reuse.
    auto& statement = incoming ? incoming_ : outgoing_;
    if (!statement) {
      // The known end is matched by its key first, so only its own relations are walked.
      const char* cypher = incoming ? "MATCH (n:Entity {id: $id})<-[r:REL]-(x:Entity) WHERE r.predicate = $p AND x.id <> $other "
                                      "RETURN count(r)"
                                    : "MATCH (n:Entity {id: $id})-[r:REL]->(x:Entity) WHERE r.predicate = $p AND x.id <> $other "
                                      "RETURN count(r)";
      statement.emplace(step("prepare count relations", [&] { return conn_.prepare(cypher); }));
    }
    return step("count relations", [&] {
      auto result = conn_.execute(*statement, {{"id", id}, {"p", predicate}, {"other", other}});
      std::vector<json> row;
      if (!result.next(row) || row.empty() || !row[0].is_number_integer()) return std::int64_t{0};
      const auto n = row[0].get<std::int64_t>();
      return n < 0 ? std::int64_t{0} : n;
    });
  }

 private:
  Connection& conn_;
  std::optional<Statement> outgoing_, incoming_;
};

json count_relations(const Args& args, Connection& conn) {
  return RelationCounter(conn).count(args.get<std::string>("id"), args.get<std::string>("predicate"),
                                     args.get<std::string>("otherId"), args.get<bool>("incoming"));
}

json count_relation_checks(const Args& args, Connection& conn) {
  json out = json::array();
  RelationCounter counter(conn);
  for (const json& check : args.value("checks")) {
    out.push_back(counter.count(check["id"].get<std::string>(), check["predicate"].get<std::string>(),
                                check["otherId"].get<std::string>(), check["incoming"].get<bool>()));
  }
  return out;
}

}  // namespace

// Gives the index of the first check with a count above 0 and runs none after it: counts of 0, 2,
// 1 give 1. No hit, or an empty list, gives nullopt.
std::optional<std::size_t> first_found_relation(Connection& conn, const json& checks) {
  RelationCounter counter(conn);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const json& check = checks[i];
    if (counter.count(check["id"].get<std::string>(), check["predicate"].get<std::string>(),
                      check["otherId"].get<std::string>(), check["incoming"].get<bool>()) > 0) {
      return i;
    }
  }
  return std::nullopt;
}

void register_object_instance_commands(Dispatcher& dispatcher, const EntityRefresh& refresh) {
  register_framed(dispatcher, "graphdb_list_objects", Frame::S, list_objects);
  register_framed(dispatcher, "graphdb_get_object", Frame::S, get_object);
  // The lambda keeps its own copy of `refresh`, since it is called long after this function's
  // reference parameter has gone.
  register_framed(dispatcher, "graphdb_bind_instances", Frame::R,
                  [refresh](const Args& args, Connection& conn) { return bind_instances(args, conn, refresh); });
  register_framed(dispatcher, "graphdb_get_objects", Frame::S, get_objects);
  register_framed(dispatcher, "graphdb_count_relations", Frame::S, count_relations);
  register_framed(dispatcher, "graphdb_count_relation_checks", Frame::S, count_relation_checks);
}

}  // namespace orvane::graph
