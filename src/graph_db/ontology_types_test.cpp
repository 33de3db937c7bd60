/*
 * Runs the object-type commands through the shared command fixture and checks both what is stored
 * and what the listing answers. Most tests write with the upsert or ingest helper, then compare
 * raw columns read by a query with the expected JSON. Some change rows by query first, to reach
 * states that the commands do not produce, such as broken list text. The last test checks that a
 * record refused by the decoder leaves the database as it was.
 */
#include <gtest/gtest.h>

#include "graph_db/test_commands.hpp"

using nlohmann::json;

namespace {

class ObjectTypes : public orvane::graph::testing::GraphCommandsTest {
 protected:
  json upsert(json type) { return ok("graphdb_upsert_object_type", {{"root", "/w"}, {"objectType", std::move(type)}}); }
  json ingest(json types, bool reset) {
    return ok("graphdb_ingest_schema", {{"root", "/w"}, {"objectTypes", std::move(types)}, {"reset", reset}});
  }
  json schema() { return ok("graphdb_ontology_schema", json::object())["objectTypes"]; }
  // The stored columns of one type, as the console reads them.
  json stored(const std::string& api) {
    // The name is pasted into the query text, so it must not contain a single quote.
    return rows("MATCH (t:ObjectType {apiName: '" + api +
                "'}) RETURN t.display, t.icon, t.primaryKey, t.summary, t.properties, t.links, t.actions, t.docs, "
                "t.superTypes, t.equivalentTypes, t.disjointTypes");
  }
};

// The inner objects list "type" and "targetType" ahead of "apiName", so the stored text matches
// only if the keys were sorted. "extra" is not a declared field and must be dropped on the way in.
const json kPump = json::parse(R"({
  "apiName": "Pump", "display": "펌프", "icon": "gear", "primaryKey": "tag", "summary": "A pump",
  "properties": [{"type": "string", "apiName": "tag", "display": "Tag"}],
  "links": [{"targetType": "Site", "apiName": "at", "cardinality": "MANY_TO_ONE"}],
  "actions": [], "superTypes": ["Equipment"], "equivalentTypes": [], "disjointTypes": ["Site"],
  "extra": "ignored"
})");

}  // namespace

TEST_F(ObjectTypes, UpsertStoresCompactSortedListsAndTheListingReadsThemBack) {
  EXPECT_EQ(upsert(kPump), (json{{"objectTypes", 1}}));
  // Each list is compared as a string, not as JSON, so key order and the absence of spaces are
  // part of the check.
  EXPECT_EQ(stored("Pump"), json::parse(R"([["펌프","gear","tag","A pump",
      "[{\"apiName\":\"tag\",\"display\":\"Tag\",\"type\":\"string\"}]",
      "[{\"apiName\":\"at\",\"cardinality\":\"MANY_TO_ONE\",\"targetType\":\"Site\"}]",
      "[]", "", "[\"Equipment\"]", "[]", "[\"Site\"]"]])"));

  // Lists given as anything but an array are stored as "[]"; absent texts as "".
  upsert({{"apiName", "Odd"},
          {"properties", {{"tag", "string"}}},
          {"links", "[1]"},
          {"actions", 3},
          {"superTypes", nullptr}});
  EXPECT_EQ(stored("Odd"), json::parse(R"([["","","","","[]","[]","[]","","[]","[]","[]"]])"));

  auto listed = schema();
  ASSERT_EQ(listed.size(), 2u);
  // The listing query has no ORDER BY, so either row may come first and each is picked by its
  // name.
  auto pump = listed[0]["apiName"] == "Pump" ? listed[0] : listed[1];
  json expected = kPump;
  expected.erase("extra");
  EXPECT_EQ(pump, expected);
  auto odd = listed[0]["apiName"] == "Odd" ? listed[0] : listed[1];
  EXPECT_EQ(odd["properties"], json::array());
  EXPECT_EQ(odd["display"], "");
}

TEST_F(ObjectTypes, ReUpsertReplacesEveryFieldButKeepsDocs) {
  upsert(kPump);
  // No upsert writes a docs value other than the "" of a new row, so the text that has to survive
  // is set by query.
  query("MATCH (t:ObjectType {apiName: 'Pump'}) SET t.docs = 'kept'");
  // The record names two fields. The absent ones decode to empty values and overwrite what was
  // stored: icon goes from "gear" to "", properties from one entry to "[]".
  upsert({{"apiName", "Pump"}, {"display", "Pump v2"}});
  EXPECT_EQ(stored("Pump"), json::parse(R"([["Pump v2","","","","[]","[]","[]","kept","[]","[]","[]"]])"));
}

TEST_F(ObjectTypes, DeleteRemovesOneTypeAndAnUnknownNameIsNoError) {
  upsert(kPump);
  upsert({{"apiName", "Site"}});
  // The answer is 0 for an unknown name and for a real deletion alike, so the row query at the end
  // is what shows which type went.
  EXPECT_EQ(ok("graphdb_delete_object_type", {{"root", "/w"}, {"apiName", "Nope"}}), (json{{"objectTypes", 0}}));
  EXPECT_EQ(ok("graphdb_delete_object_type", {{"root", "/w"}, {"apiName", "Pump"}}), (json{{"objectTypes", 0}}));
  EXPECT_EQ(rows("MATCH (t:ObjectType) RETURN t.apiName"), json::parse(R"([["Site"]])"));
}

TEST_F(ObjectTypes, IngestWithResetClearsTypesInferencesAndViolationsAndKeepsStatedFacts) {
  // The test starts with raw queries, before any command has named a root, so the database is
  // opened explicitly.
  open("/w");
  query(
      "CREATE (:Entity {id: 'a', kind: 'object', name: 'A', inferredTypes: '[\"Pump\"]'}), "
      "(:Entity {id: 'b', kind: 'object', name: 'B', inferredTypes: '[\"Site\"]'})");
  query(
      "MATCH (a:Entity {id: 'a'}), (b:Entity {id: 'b'}) CREATE (a)-[:REL {predicate: 'at', doc: '[]'}]->(b), "
      "(a)-[:INFERRED_REL {predicate: 'near', rule: 'r1'}]->(b)");
  query("CREATE (:OntologyViolation {id: 'v1', kind: 'disjoint', severity: 'error', message: 'm', subject: 'a'})");
  upsert(kPump);

  // Without reset the given records join the others.
  EXPECT_EQ(ingest({{{"apiName", "Site"}}, {"Valve", "밸브"}}, false), (json{{"objectTypes", 2}}));
  EXPECT_EQ(rows("MATCH (t:ObjectType) RETURN t.apiName, t.display ORDER BY t.apiName"),
            json::parse(R"([["Pump","펌프"],["Site",""],["Valve","밸브"]])"));

  // An empty list with reset is a pure clear: the answer counts the records given, here 0, and not
  // the rows deleted.
  EXPECT_EQ(ingest(json::array(), true), (json{{"objectTypes", 0}}));
  EXPECT_EQ(rows("MATCH (t:ObjectType) RETURN count(t)"), json::parse("[[0]]"));
  EXPECT_EQ(rows("MATCH ()-[r:INFERRED_REL]->() RETURN count(r)"), json::parse("[[0]]"));
  EXPECT_EQ(rows("MATCH (v:OntologyViolation) RETURN count(v)"), json::parse("[[0]]"));
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id, e.inferredTypes ORDER BY e.id"),
            json::parse(R"([["a","[]"],["b","[]"]])"));
  // The entities and the asserted relation between them outlive the reset; just the inferred data
  // around them is gone.
  EXPECT_EQ(rows("MATCH ()-[r:REL]->() RETURN r.predicate"), json::parse(R"([["at"]])"));
}

TEST_F(ObjectTypes, TheListingReadsTheOpenDatabaseAndToleratesBrokenRows) {
  EXPECT_EQ(error("graphdb_ontology_schema", json::object()), "graph db not open");
  upsert(kPump);
  // Two kinds of bad column: the links text does not parse at all, while the actions text parses
  // but is an object. Both must read as an empty array.
  query("MATCH (t:ObjectType {apiName: 'Pump'}) SET t.links = '[{broken', t.actions = '{\"a\":1}'");
  query("CREATE (:ObjectType {apiName: '', display: 'nameless'})");
  auto listed = schema();
  ASSERT_EQ(listed.size(), 1u) << "the row without a name is skipped";
  EXPECT_EQ(listed[0]["links"], json::array());
  EXPECT_EQ(listed[0]["actions"], json::array());
  EXPECT_EQ(listed[0]["superTypes"], json::parse(R"(["Equipment"])"));

  // Another root is read only when the call names it.
  ok("graphdb_open", {{"root", "/other"}});
  // schema() names no root, so it reads the database opened last, /other, which has no types.
  EXPECT_EQ(schema(), json::array());
  EXPECT_EQ(ok("graphdb_ontology_schema", {{"root", "/w"}})["objectTypes"].size(), 1u);
}

TEST_F(ObjectTypes, RefusedRecordsWriteNothing) {
  // The arguments are raw text because a json value cannot hold the duplicate apiName key of one
  // case. The case with nullptr in place of an error is the call that goes through.
  const TextCall cases[] = {
      {"graphdb_upsert_object_type", R"({"root":"/w","objectType":["ArrayForm","Shown",""]})", nullptr},
      {"graphdb_upsert_object_type", R"({"root":"/w","objectType":{"display":"x"}})",
       "invalid args `objectType` for command `graphdb_upsert_object_type`: missing field `apiName`"},
      {"graphdb_upsert_object_type", R"({"root":"/w","objectType":{"apiName":"A","display":null}})",
       "invalid args `objectType` for command `graphdb_upsert_object_type`: invalid type: null, expected a string"},
      {"graphdb_upsert_object_type", R"({"root":"/w","objectType":["A",null]})",
       "invalid args `objectType` for command `graphdb_upsert_object_type`: invalid type: null, expected a string"},
      {"graphdb_upsert_object_type", R"({"root":"/w","objectType":{"apiName":"A","icon":5}})",
       "invalid args `objectType` for command `graphdb_upsert_object_type`: invalid type: integer `5`, expected a "
       "string"},
      {"graphdb_upsert_object_type", R"({"root":"/w","objectType":{"apiName":"A","apiName":"B"}})",
       "invalid args `objectType` for command `graphdb_upsert_object_type`: duplicate field `apiName`"},
      {"graphdb_ingest_schema", R"({"root":"/w","objectTypes":[{"apiName":"A"}]})",
       "invalid args `reset` for command `graphdb_ingest_schema`: command graphdb_ingest_schema missing required key "
       "reset"},
      {"graphdb_ingest_schema", R"({"root":"/w","objectTypes":[{"apiName":"A"}],"reset":"yes"})",
       "invalid args `reset` for command `graphdb_ingest_schema`: invalid type: string \"yes\", expected a boolean"},
      {"graphdb_ingest_schema", R"({"root":"/w","objectTypes":[{"apiName":"A"},{"summary":"no name"}],"reset":true})",
       "invalid args `objectTypes` for command `graphdb_ingest_schema`: missing field `apiName`"},
      {"graphdb_ingest_schema", R"({"root":"/w","objectTypes":{"apiName":"A"},"reset":false})",
       "invalid args `objectTypes` for command `graphdb_ingest_schema`: invalid type: map, expected a sequence"},
  };
  expect_answers(cases);
  // ArrayForm was written before the ingest that asks for a reset and has a nameless second
  // record. Its row still being there shows that decoding fails before the reset deletes anything.
  EXPECT_EQ(rows("MATCH (t:ObjectType) RETURN t.apiName, t.display, t.links"),
            json::parse(R"([["ArrayForm","Shown","[]"]])"))
      << "only the call that decoded ran";
}
