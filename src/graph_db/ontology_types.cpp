/*
 * Turns object-type records into ObjectType rows and reads them back. A record given to a command
 * first passes the decoder built here, which settles its shape; the handlers then hand decoded
 * records to one shared upsert that binds them to a prepared MERGE. Lists live in the row as JSON
 * text and are parsed again for the listing. The dispatcher knows the record and the commands once
 * register_object_type_commands has run.
 */
#include "graph_db/ontology_types.hpp"

#include <array>

#include "graph_db/frame.hpp"
#include "lib/records.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

// The order is a contract: a record given as an array is read by position, so
// ["ArrayForm","Shown",""] sets apiName, display and icon. The lists are declared after the texts
// and take positions 5 to 10.
constexpr std::array<const char*, 5> kTexts = {"apiName", "display", "icon", "primaryKey", "summary"};
constexpr std::array<const char*, 6> kLists = {"superTypes", "equivalentTypes", "disjointTypes",
                                               "properties", "links",           "actions"};

// The record's decoder: the plain field decoder, except that a text given as null is refused
// rather than read as absent.
RecordDecoder object_type_decoder() {
  const ArgType text = ArgType::parse("string");
  const ArgType any = ArgType::parse("any");
  std::vector<RecordField> fields;
  // Only apiName is required. The string_view makes this a comparison of characters; comparing the
  // two const char* values would compare addresses.
  for (const char* name : kTexts) fields.push_back({name, text, std::string_view(name) == "apiName"});
  for (const char* name : kLists) fields.push_back({name, any, false});
  auto plain = field_record("ObjectTypeDto", std::move(fields));
  return [plain = std::move(plain), text](const json& given) -> json {
    // Only the texts are checked for null, because a null list is accepted and ends up stored as
    // "[]".
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      const json* value = nullptr;
      if (given.is_object()) {
        auto it = given.find(kTexts[i]);
        if (it != given.end()) value = &*it;
      } else if (given.is_array() && i < given.size()) {
        value = &given[i];
      }
      if (value && value->is_null()) decode_value(text, *value);  // throws "invalid type: null, ..."
    }
    return plain(given);
  };
}

// The two SET lists differ only in docs. A column added to the first list alone would keep its
// first value on later upserts, and each $name needs an entry in upsert_params.
const char* const kUpsert =
    "MERGE (t:ObjectType {apiName: $api}) ON CREATE SET t.display=$display, t.icon=$icon, t.primaryKey=$pk, "
    "t.summary=$summary, t.properties=$props, t.links=$links, t.actions=$actions, t.docs=$docs, "
    "t.superTypes=$supers, t.equivalentTypes=$equivs, t.disjointTypes=$disjoints ON MATCH SET t.display=$display, "
    "t.icon=$icon, t.primaryKey=$pk, t.summary=$summary, t.properties=$props, t.links=$links, t.actions=$actions, "
    "t.superTypes=$supers, t.equivalentTypes=$equivs, t.disjointTypes=$disjoints";

// Needs a decoded record with every field present: operator[] on a const json object must not be
// given an absent key.
json upsert_params(const json& record) {
  return {
      {"api", record["apiName"]},
      {"display", record["display"]},
      {"icon", record["icon"]},
      {"pk", record["primaryKey"]},
      {"summary", record["summary"]},
      {"supers", json_array_str(record["superTypes"])},
      {"equivs", json_array_str(record["equivalentTypes"])},
      {"disjoints", json_array_str(record["disjointTypes"])},
      {"props", json_array_str(record["properties"])},
      {"links", json_array_str(record["links"])},
      {"actions", json_array_str(record["actions"])},
      {"docs", ""},
  };
}

// A stored list column read back: the array it holds, else an empty array.
json stored_list(const std::string& text) {
  // The false argument turns parse exceptions off. Malformed text such as "[{broken" gives a
  // discarded value, for which is_array() is false, so it takes the same branch as a valid object.
  json parsed = json::parse(text, nullptr, false);
  return parsed.is_array() ? parsed : json::array();
}

json upsert_one(const Args& args, Connection& conn) {
  upsert_object_types(conn, json::array({args.value("objectType")}));
  return {{"objectTypes", 1}};
}

json delete_one(const Args& args, Connection& conn) {
  auto statement =
      step("prepare object-type delete", [&] { return conn.prepare("MATCH (t:ObjectType {apiName: $api}) DELETE t"); });
  step("object-type delete", [&] { conn.execute(statement, {{"api", args.get<std::string>("apiName")}}); });
  return {{"objectTypes", 0}};
}

json ingest_schema(const Args& args, Connection& conn) {
  const json& records = args.value("objectTypes");
  // The reset does not depend on the records: with an empty list it still clears everything, and
  // the upsert after it returns at once.
  if (args.get<bool>("reset")) {
    step("reset inferred relations", [&] { conn.query("MATCH ()-[r:INFERRED_REL]->() DELETE r"); });
    step("reset inferred types", [&] { conn.query("MATCH (e:Entity) SET e.inferredTypes='[]'"); });
    step("reset ontology violations", [&] { conn.query("MATCH (v:OntologyViolation) DELETE v"); });
    step("reset object types", [&] { conn.query("MATCH (t:ObjectType) DELETE t"); });
  }
  upsert_object_types(conn, records);
  return {{"objectTypes", records.size()}};
}

}  // namespace

void upsert_object_types(Connection& conn, const json& records) {
  if (records.empty()) return;
  auto statement = step("prepare object-type upsert", [&] { return conn.prepare(kUpsert); });
  // Records run one by one, so when two share an apiName the second matches the first one's row
  // and its values win.
  for (const json& record : records) {
    step("object-type upsert", [&] { conn.execute(statement, upsert_params(record)); });
  }
}

json read_object_types(Connection& conn) {
  json types = json::array();
  try {
    auto result = conn.query(
        "MATCH (t:ObjectType) RETURN t.apiName, t.display, t.icon, t.primaryKey, t.summary, t.properties, t.links, "
        "t.actions, t.superTypes, t.equivalentTypes, t.disjointTypes");
    Row row;
    while (result.next(row)) {
      std::string api = val_str(row, 0);
      if (api.empty()) continue;
      // The indexes follow the RETURN clause, where properties, links and actions (5 to 7) come
      // before the type lists (8 to 10). Moving a column there means changing its index here.
      types.push_back({
          {"apiName", std::move(api)},
          {"display", val_str(row, 1)},
          {"icon", val_str(row, 2)},
          {"primaryKey", val_str(row, 3)},
          {"summary", val_str(row, 4)},
          {"superTypes", stored_list(val_str(row, 8))},
          {"equivalentTypes", stored_list(val_str(row, 9))},
          {"disjointTypes", stored_list(val_str(row, 10))},
          {"properties", stored_list(val_str(row, 5))},
          {"links", stored_list(val_str(row, 6))},
          {"actions", stored_list(val_str(row, 7))},
      });
    }
  } catch (const Error&) {
    // A broken listing answers what it has read.
  }
  return types;
}

void register_object_type_commands(Dispatcher& dispatcher) {
  dispatcher.register_record("ObjectTypeDto", object_type_decoder(), RecordForm::ObjectOrArray);
  register_framed(dispatcher, "graphdb_upsert_object_type", Frame::R, upsert_one);
  register_framed(dispatcher, "graphdb_delete_object_type", Frame::R, delete_one);
  register_framed(dispatcher, "graphdb_ingest_schema", Frame::R, ingest_schema);
  register_framed(dispatcher, "graphdb_ontology_schema", Frame::S, [](const Args&, Connection& conn) {
    return json{{"objectTypes", read_object_types(conn)}};
  });
}

}  // namespace orvane::graph
