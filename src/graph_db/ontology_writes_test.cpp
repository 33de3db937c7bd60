/*
 * Tests the ontology write commands by calling them through a dispatcher on a temporary database
 * and reading the graph back with raw queries. The fixture opens the database, wraps the commands
 * in short helpers and can take a snapshot of the entities, relations, violations and log.
 * Comparing snapshots shows that a refused or failed call left no trace. For the transactional
 * writes a failure is injected at the first statement, then the second, and so on, until the work
 * runs through. Embeddings come from a fake embedder.
 */
#include "graph_db/ontology_writes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "graph_db/frame.hpp"
#include "graph_db/test_commands.hpp"
#include "ontology_embedding/commands.hpp"
#include "ontology_embedding/fake_embedder.hpp"
#include "ontology_embedding/store.hpp"

using nlohmann::json;

namespace orvane::graph {
namespace {

// The record carries no sources: those come from the `source` argument of the ingest and end up in
// the entity's docs column.
json entity(const std::string& id, const std::string& name, const std::string& type = "Thing",
            const std::string& kind = "object") {
  return {{"id", id}, {"kind", kind}, {"name", name}, {"type", type}, {"summary", ""}, {"attrs", ""}};
}
json rel(const std::string& s, const std::string& p, const std::string& t) {
  return {{"source", s}, {"target", t}, {"predicate", p}};
}
json note(const std::string& ref, const std::string& title = "") {
  return {{"kind", "note"}, {"ref", ref}, {"title", title}};
}

// Fixture with one open database, /w, and a helper for each frequently used command. The helpers
// that return json expect the call to succeed; the ones named error expect it to fail and return
// the message.
class OntologyWrites : public ::testing::Test {
 protected:
  void SetUp() override { ok("graphdb_open", {{"root", "/w"}}); }
  // Disarms the injected failure. A test that stops at an ASSERT while one is armed would
  // otherwise pass it on to the next test.
  void TearDown() override { fail_nth_statement(0); }

  json ok(std::string_view name, json args) { return commands.ok(name, std::move(args)); }
  std::string error(std::string_view name, json args) { return commands.error(name, std::move(args)); }
  json rows(const std::string& cypher) { return ok("graphdb_query", {{"cypher", cypher}})["rows"]; }
  // The first column of the first row, or a null json when nothing matched, so that a comparison
  // fails instead of reading past the end.
  json one(const std::string& cypher) {
    auto r = rows(cypher);
    return r.empty() ? json() : r[0][0];
  }

  json ingest(json entities, json relations, json source, bool reset = false) {
    return ok("graphdb_ingest_ontology",
              {{"root", "/w"}, {"entities", entities}, {"relations", relations}, {"source", source}, {"reset", reset}});
  }
  // An empty kind matches sources of any kind, which is why it is the default.
  void remove(const std::string& reference, bool prefix, const std::string& kind = "") {
    EXPECT_EQ(ok("graphdb_remove_ontology_source",
                 {{"root", "/w"}, {"kind", kind}, {"reference", reference}, {"prefix", prefix}}),
              nullptr);
  }
  void rename(const std::string& from, const std::string& to) {
    EXPECT_EQ(ok("graphdb_rename_ontology_source", {{"root", "/w"}, {"kind", ""}, {"from", from}, {"to", to}}), nullptr);
  }
  json edits(json batch) { return ok("graphdb_apply_object_edits", {{"root", "/w"}, {"edits", batch}}); }
  std::string edits_error(json batch) { return error("graphdb_apply_object_edits", {{"root", "/w"}, {"edits", batch}}); }
  json replace(json types, json relations, json violations) {
    return ok("graphdb_replace_ontology_inferences",
              {{"root", "/w"}, {"inferredTypes", types}, {"inferredRelations", relations}, {"violations", violations}});
  }
  // Flattens a stored source list for comparison: {"kind":"note","ref":"b.md","title":"B"} becomes
  // "note:b.md:B". The entity must exist, since get<std::string>() throws on the null that one()
  // returns for no row.
  std::vector<std::string> refs(const std::string& id, const char* column = "docs") {
    std::vector<std::string> out;
    for (const auto& s : parse_sources(one("MATCH (e:Entity {id: '" + id + "'}) RETURN e." + column).get<std::string>())) {
      out.push_back(s.kind + ":" + s.ref + ":" + s.title);
    }
    return out;
  }
  std::uint64_t count(const std::string& cypher) { return one(cypher).get<std::uint64_t>(); }

  // Everything the ontology's writes touch, in a fixed order.
  json snapshot() {
    // Object types and analysed-document markers are not part of the snapshot; tests that concern
    // them query them separately.
    return {rows("MATCH (e:Entity) RETURN e.id, e.kind, e.name, e.type, e.summary, e.attrs, e.docs, e.objectType, "
                 "e.primaryKey, e.props, e.version, e.embedding, e.inferredTypes ORDER BY e.id"),
            rows("MATCH (a)-[r:REL]->(b) RETURN a.id, b.id, r.predicate, r.doc ORDER BY a.id, b.id, r.predicate"),
            rows("MATCH (a)-[r:INFERRED_REL]->(b) RETURN a.id, b.id, r.predicate, r.rule ORDER BY a.id, b.id"),
            rows("MATCH (v:OntologyViolation) RETURN v.id, v.message ORDER BY v.id"),
            rows("MATCH (l:EditLog) RETURN l.id ORDER BY l.id")};
  }

  // Runs `body` in the commands' frame on the open database, failing its n-th statement for
  // n = 1, 2, ... until it runs through without the failure firing; every failed run must leave
  // the database as it was. (The frame's open is left out: its probes tolerate failures.)
  void expect_all_or_nothing(const std::function<void(Connection&)>& body) {
    const json before = snapshot();
    int failures = 0;
    // The bound just keeps a body that never completes from looping for ever; the normal way out
    // is the return below.
    for (std::size_t n = 1; n < 500; ++n) {
      std::optional<std::string> failure;
      fail_nth_statement(n);
      try {
        run_in_frame(commands.states.get<GraphDbState>(), Frame::Q, std::nullopt, [&](Connection& conn) {
          body(conn);
          return json();
        });
      } catch (const std::runtime_error& e) {
        failure = e.what();
      }
      // The flag is read before the counter is set back to 0, and the counter is set back before
      // snapshot() runs, because the snapshot's own queries could otherwise meet the armed
      // failure.
      const bool fired = injected_failure_fired();
      fail_nth_statement(0);
      // No failure fired, so the body has fewer than n statements and this run completed. Its
      // writes stay, and callers check the resulting state afterwards. Requiring more than three
      // earlier failures keeps the test from passing on a body that hardly touches the database.
      if (!fired) {
        EXPECT_FALSE(failure) << *failure;
        EXPECT_GT(failures, 3);
        return;
      }
      ++failures;
      // A failure that fired must also come out as an exception. This catches a body that swallows
      // the error of a statement and carries on.
      ASSERT_TRUE(failure) << "statement " << n;
      EXPECT_NE(failure->find("injected failure"), std::string::npos) << *failure;
      // Has to stop the loop: later rounds compare with the same `before`, so after one leftover
      // write their results would mean nothing.
      ASSERT_EQ(snapshot(), before) << "failing statement " << n << ": " << *failure;
    }
    FAIL() << "the body never ran through";
  }
  // Edit records with every field, as the dispatcher decodes them.
  static json decoded(const json& batch) {
    json out = json::array();
    for (const json& edit : batch) {
      json full = {{"objectType", ""}, {"id", ""},     {"primaryKey", ""}, {"title", ""},     {"summary", ""},
                   {"props", nullptr}, {"source", ""}, {"target", ""},     {"predicate", ""}, {"expectedVersion", 0}};
      // The given fields replace the defaults whole; props is not merged key by key.
      full.update(edit);
      out.push_back(std::move(full));
    }
    return out;
  }
  // The same kind of refresh the commands use, for bodies called without the dispatcher. It holds
  // `this`, so it must not outlive the fixture.
  EntityRefresh refresh() {
    return [this](Connection& conn, const std::string& id) { return embedding::refresh_entity_embedding(conn, id, fake); };
  }

  // Members are built in the order declared here and destroyed in reverse. `home` needs the path
  // of `tmp`, and `commands` registers handlers that use `fake`, so those come first and go last.
  embedding::testing::FakeEmbedder fake;
  orvane::testing_support::TempDir tmp;
  testing::DataHome home{tmp.path() + "/data"};
  orvane::testing_support::CommandDispatcher commands{
      {register_graph_db_commands, [this](Dispatcher& d) { register_ontology_embedding_commands(d, fake); }}};
};

TEST_F(OntologyWrites, IngestMergesSourcesAndKeepsWhatEditsOwn) {
  // The second relation points to an entity that is not in the batch. It creates no row, yet the
  // answer reports the lengths of the lists given, so it says 2 while the graph holds 1.
  const json answer = ingest({entity("obj:pump", "Pump"), entity("act:fix", "Fix", "Repair", "activity")},
                             {rel("act:fix", "repairs", "obj:pump"), rel("act:fix", "repairs", "obj:absent")},
                             note("notes/a.md", "A"));
  EXPECT_EQ(answer, (json{{"entities", 2}, {"relations", 2}})) << "a relation to an absent entity is still counted";
  EXPECT_EQ(count("MATCH ()-[r:REL]->() RETURN count(r)"), 1u);
  EXPECT_NE(one("MATCH (e:Entity {id: 'obj:pump'}) RETURN e.embedding"), "") << "the embedding is refreshed";
  EXPECT_EQ(one("MATCH (e:Entity {id: 'obj:pump'}) RETURN e.version"), 0);

  // The same document again changes no list.
  const json before = snapshot();
  // Same kind and ref but another title: the source counts as already known, so it is not appended
  // and the first title, "A", stays.
  ingest({entity("obj:pump", "Pump"), entity("act:fix", "Fix", "Repair", "activity")},
         {rel("act:fix", "repairs", "obj:pump")}, note("notes/a.md", "Other title"));
  EXPECT_EQ(snapshot(), before);

  // An edited instance keeps its kind, type binding, props and version; its texts follow the ingest.
  ok("graphdb_bind_instances", {{"root", "/w"}, {"bindings", {{{"id", "obj:pump"}, {"objectType", "Pump"}}}}});
  // Raises the version from 0 to 1 and stores rpm, which gives the next ingest something it must
  // not overwrite.
  edits({{{"op", "modifyObject"}, {"id", "obj:pump"}, {"props", {{"rpm", 5}}}}});
  // Name, type and kind all differ from the stored ones. After the ingest name and type have
  // changed but kind is still "object", which separates the fields that follow a document from
  // those that do not.
  json renamed = entity("obj:pump", "Big pump", "Machine", "activity");
  renamed["summary"] = "s";
  renamed["attrs"] = R"({"when":"now"})";
  ingest({renamed}, json::array(), {{"kind", "file"}, {"ref", "b.pdf"}, {"title", ""}});
  EXPECT_EQ(rows("MATCH (e:Entity {id: 'obj:pump'}) RETURN e.kind, e.name, e.type, e.summary, e.attrs, e.objectType, "
                 "e.props, e.version"),
            json::parse(R"([["object","Big pump","Machine","s","{\"when\":\"now\"}","Pump","{\"rpm\":5}",1]])"));
  EXPECT_EQ(refs("obj:pump"), (std::vector<std::string>{"note:notes/a.md:A", "file:b.pdf:"}));
}

TEST_F(OntologyWrites, IngestSourceListEdges) {
  // Thirty documents: the first 25 stay, the fields follow the latest.
  for (int i = 0; i < 30; ++i) ingest({entity("obj:x", "X" + std::to_string(i))}, json::array(), note(std::to_string(i) + ".md"));
  // The list is full after 24.md. The documents 25.md to 29.md are not recorded as sources,
  // although the name they bring is still taken over, hence X29.
  auto kept = refs("obj:x");
  ASSERT_EQ(kept.size(), 25u);
  EXPECT_EQ(kept.front(), "note:0.md:");
  EXPECT_EQ(kept.back(), "note:24.md:");
  EXPECT_EQ(one("MATCH (e:Entity {id: 'obj:x'}) RETURN e.name"), "X29");

  // The older single-path form, ingested from a file.
  rows("CREATE (:Entity {id: 'obj:old', kind: 'object', name: 'Old', docs: 'notes/a.md'})");
  ingest({entity("obj:old", "Old")}, json::array(), {{"kind", "file"}, {"ref", "b.pdf"}, {"title", ""}});
  EXPECT_EQ(one("MATCH (e:Entity {id: 'obj:old'}) RETURN e.docs"),
            R"([{"kind":"note","ref":"notes/a.md","title":"a"},{"kind":"file","ref":"b.pdf","title":""}])");

  // Reset removes every entity and relation but keeps object types and markers.
  ok("graphdb_upsert_object_type", {{"root", "/w"}, {"objectType", {{"apiName", "Pump"}}}});
  ok("graphdb_mark_analyzed_doc", {{"root", "/w"}, {"kind", "ontology"}, {"relPath", "a.md"}, {"token", "t"}, {"at", "1"}});
  ingest({entity("obj:new", "New")}, json::array(), note("n.md"), true);
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id"), json::parse(R"([["obj:new"]])"));
  EXPECT_EQ(count("MATCH (t:ObjectType) RETURN count(t)"), 1u);
  EXPECT_EQ(count("MATCH (d:AnalyzedDoc) RETURN count(d)"), 1u);
}

TEST_F(OntologyWrites, IngestRefusesMalformedRecords) {
  struct Case {
    json entities, source;
    const char* error;
  };
  // Summary and title are optional, so leaving them out is fine, but giving them as null is
  // refused. The other two cases leave out a required field, one in an entity and one in the
  // source.
  const Case cases[] = {
      {json::array({{{"id", "a"}, {"kind", "object"}, {"name", "A"}}}), note("a.md"), "missing field `type`"},
      {json::array({{{"id", "a"}, {"kind", "object"}, {"name", "A"}, {"type", "T"}, {"summary", nullptr}}}),
       note("a.md"), "invalid type: null, expected a string"},
      {json::array(), {{"kind", "note"}, {"ref", "a.md"}, {"title", nullptr}}, "invalid type: null, expected a string"},
      {json::array(), {{"kind", "note"}}, "missing field `ref`"},
  };
  for (const auto& c : cases) {
    const auto message = error("graphdb_ingest_ontology", {{"root", "/w"},
                                                           {"entities", c.entities},
                                                           {"relations", json::array()},
                                                           {"source", c.source},
                                                           {"reset", false}});
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
  }
  EXPECT_EQ(count("MATCH (e:Entity) RETURN count(e)"), 0u);
}

TEST_F(OntologyWrites, RemovingSourcesDeletesWhatIsLeftWithout) {
  ingest({entity("obj:a", "A"), entity("obj:b", "B")}, {rel("obj:a", "uses", "obj:b")}, note("projects/a.md"));
  ingest({entity("obj:b", "B"), entity("obj:c", "C")}, {rel("obj:b", "uses", "obj:c")}, note("projects/x/b.md"));
  ingest({entity("obj:c", "C"), entity("obj:d", "D")}, {rel("obj:c", "uses", "obj:d")}, note("projects-old/c.md"));
  rows("CREATE (:Entity {id: 'obj:made', kind: 'object', name: 'Made', docs: ''})");
  // An inferred relation from a to d, to show that deleting a takes its inferred relations along
  // even though d stays.
  replace(json::array(), {{{"source", "obj:a"}, {"target", "obj:d"}, {"predicate", "near"}}}, json::array());
  // One marker is for the folder path itself, which the prefix removal must drop together with
  // those of the files below it.
  for (const char* path : {"projects", "projects/a.md", "projects/x/b.md", "projects-old/c.md"}) {
    ok("graphdb_mark_analyzed_doc", {{"root", "/w"}, {"kind", "ontology"}, {"relPath", path}, {"token", "t"}, {"at", "1"}});
  }
  // A marker of another kind for the same path; it has to go as well.
  ok("graphdb_mark_analyzed_doc", {{"root", "/w"}, {"kind", "schema"}, {"relPath", "projects/a.md"}, {"token", "t"}, {"at", "1"}});

  // The prefix stands for a folder, not for leading letters: projects-old/c.md begins with
  // "projects" but is outside it, so c keeps that source and the relation from c to d remains.
  remove("projects", true);
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id ORDER BY e.id"), json::parse(R"([["obj:c"],["obj:d"],["obj:made"]])"))
      << "a and b lost their last source; an entity without sources is never removed";
  EXPECT_EQ(refs("obj:c"), (std::vector<std::string>{"note:projects-old/c.md:"}));
  EXPECT_EQ(rows("MATCH (a)-[r:REL]->(b) RETURN a.id, b.id"), json::parse(R"([["obj:c","obj:d"]])"));
  EXPECT_EQ(count("MATCH ()-[r:INFERRED_REL]->() RETURN count(r)"), 0u);
  EXPECT_EQ(rows("MATCH (d:AnalyzedDoc) RETURN d.relPath"), json::parse(R"([["projects-old/c.md"]])"));

  // A single document, of any kind; a relation keeps its other sources.
  ingest({entity("obj:c", "C"), entity("obj:d", "D")}, {rel("obj:c", "uses", "obj:d")}, note("z.md"));
  remove("projects-old/c.md", false);
  EXPECT_EQ(rows("MATCH (a)-[r:REL]->(b) RETURN r.doc"), json::parse(R"([["[{\"kind\":\"note\",\"ref\":\"z.md\",\"title\":\"\"}]"]])"));
  // z.md was ingested as a note, so asking for kind "file" finds no source to drop. The same call
  // without a kind then removes the last source of c and d, and both are deleted.
  remove("z.md", false, "file");
  EXPECT_EQ(count("MATCH (e:Entity) RETURN count(e)"), 3u) << "another kind matches nothing";
  remove("z.md", false);
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id"), json::parse(R"([["obj:made"]])"));
}

TEST_F(OntologyWrites, RenamingMovesExactRefsAndMarkers) {
  // The list already holds both b.md and a.md, which sets up the rename of one onto the other
  // further down.
  rows(R"(CREATE (:Entity {id: 'obj:a', kind: 'object', name: 'A',
          docs: '[{"kind":"note","ref":"b.md","title":"B"},{"kind":"note","ref":"a.md","title":"A"}]'}))");
  ingest({entity("obj:n", "N"), entity("obj:m", "M")}, {rel("obj:n", "uses", "obj:m")}, note("notes/a.md", "a"));
  for (const char* kind : {"ontology", "schema"}) {
    ok("graphdb_mark_analyzed_doc", {{"root", "/w"}, {"kind", kind}, {"relPath", "notes/a.md"}, {"token", kind}, {"at", "7"}});
  }
  // Three renames that must change nothing: a folder name is not the exact ref of any source, a
  // ref renamed to itself stays, and an empty `from` matches nothing.
  const json before = snapshot();
  rename("notes", "archive");
  rename("notes/a.md", "notes/a.md");
  rename("", "x.md");
  EXPECT_EQ(snapshot(), before);

  // The moved source would now equal the b.md entry in kind and ref. The two collapse into one,
  // and the entry that already had that ref keeps its title "B".
  rename("a.md", "b.md");
  EXPECT_EQ(refs("obj:a"), (std::vector<std::string>{"note:b.md:B"}));
  rename("notes/a.md", "archive/a.md");
  EXPECT_EQ(refs("obj:n"), (std::vector<std::string>{"note:archive/a.md:a"}));
  EXPECT_EQ(rows("MATCH ()-[r:REL]->() RETURN r.doc"),
            json::parse(R"([["[{\"kind\":\"note\",\"ref\":\"archive/a.md\",\"title\":\"a\"}]"]])"));
  // A marker's key is built from kind and path, so the rename has to rewrite the key along with
  // relPath. Token and time are carried over, so the document still counts as analysed.
  EXPECT_EQ(rows("MATCH (d:AnalyzedDoc) RETURN d.key, d.kind, d.relPath, d.token, d.at ORDER BY d.key"),
            json::parse(R"([["ontology:archive/a.md","ontology","archive/a.md","ontology","7"],
                            ["schema:archive/a.md","schema","archive/a.md","schema","7"]])"));
}

TEST_F(OntologyWrites, InstancesListGetAndCount) {
  // p1 is a Pump by type alone and p2 by objectType alone, so listing "Pump" must look at both
  // columns. act:run also has type Pump but is an activity. The props of p1 and p2, an empty text
  // and an array, must both read as {}.
  rows(R"(CREATE (:Entity {id: 'obj:p1', kind: 'object', name: 'P1', type: 'Pump', objectType: '', props: '', docs: 'x.md', version: 3}),
          (:Entity {id: 'obj:p2', kind: 'object', name: 'P2', type: 'Machine', objectType: 'Pump', props: '[1]'}),
          (:Entity {id: 'obj:v', kind: 'object', name: 'V', type: 'Valve', objectType: 'Valve', props: '{"a":1}'}),
          (:Entity {id: 'act:run', kind: 'activity', name: 'Run', type: 'Pump'}))");
  auto ids = [](const json& list) {
    std::set<std::string> out;
    for (const auto& o : list) out.insert(o["id"]);
    return out;
  };
  auto list = [&](const std::string& type, std::uint32_t limit) {
    return ok("graphdb_list_objects", {{"objectType", type}, {"limit", limit}});
  };
  EXPECT_EQ(ids(list("  Pump\t", 10)), (std::set<std::string>{"obj:p1", "obj:p2"}));
  EXPECT_EQ(ids(list("", 10)), (std::set<std::string>{"obj:p1", "obj:p2", "obj:v"})) << "activities never listed";
  // A limit of 0 is raised to 1, the lower end of the range.
  EXPECT_EQ(list("", 0).size(), 1u);
  EXPECT_EQ(ok("graphdb_get_object", {{"id", "obj:p1"}}),
            (json{{"id", "obj:p1"}, {"objectType", ""}, {"title", "P1"}, {"primaryKey", ""}, {"summary", ""},
                  {"props", json::object()}, {"sources", "x.md"}, {"version", 3}}));
  EXPECT_EQ(ok("graphdb_get_object", {{"id", "obj:p2"}})["props"], json::object());
  // Fetching by id, unlike the listing, is not restricted to entities of kind object.
  EXPECT_EQ(ok("graphdb_get_object", {{"id", "act:run"}})["title"], "Run");
  // The id is used exactly as given: the leading space is not trimmed, whereas the listing trims
  // its objectType.
  EXPECT_EQ(ok("graphdb_get_object", {{"id", " obj:p1"}}), nullptr);

  // With the three objects above this makes 5004, more than the cap of 5000, so the clamped limit
  // is what decides the size of the answer.
  rows("UNWIND range(1, 5001) AS i CREATE (:Entity {id: 'bulk' + CAST(i AS STRING), kind: 'object', name: 'b'})");
  EXPECT_EQ(list("", 70000).size(), 5000u);

  // Two asserted feeds relations end at v, one from p1 and one from p2; the one from p1 to p2 is
  // inferred.
  rows(R"(MATCH (a:Entity {id: 'obj:p1'}), (b:Entity {id: 'obj:v'}), (c:Entity {id: 'obj:p2'})
          CREATE (a)-[:REL {predicate: 'feeds'}]->(b), (c)-[:REL {predicate: 'feeds'}]->(b), (a)-[:INFERRED_REL {predicate: 'feeds'}]->(c))");
  auto relations = [&](const char* id, const char* other, bool incoming) {
    return ok("graphdb_count_relations", {{"id", id}, {"predicate", "feeds"}, {"otherId", other}, {"incoming", incoming}});
  };
  EXPECT_EQ(relations("obj:p1", "", false), 1) << "inferred relations are not counted";
  EXPECT_EQ(relations("obj:p1", "obj:v", false), 0);
  // With an empty otherId both incoming relations of v count. Naming p2 as the other end leaves
  // out its relation, so the next line gets 1.
  EXPECT_EQ(relations("obj:v", "", true), 2);
  EXPECT_EQ(relations("obj:v", "obj:p2", true), 1);

  // the batch forms answer what the single calls answer, in order
  const json checks = {{{"id", "obj:p1"}, {"predicate", "feeds"}, {"otherId", ""}, {"incoming", false}},
                       {{"id", "obj:v"}, {"predicate", "feeds"}, {"otherId", "obj:p2"}, {"incoming", true}},
                       json::array({"obj:v", "feeds", "", true}),
                       {{"id", "obj:v"}, {"predicate", "owns"}, {"otherId", ""}, {"incoming", true}},
                       {{"id", "obj:gone"}, {"predicate", "feeds"}, {"otherId", ""}, {"incoming", false}}};
  EXPECT_EQ(ok("graphdb_count_relation_checks", {{"checks", checks}}), json::parse("[1, 1, 2, 0, 0]"));
  EXPECT_EQ(ok("graphdb_count_relation_checks", {{"checks", json::array()}}), json::array());
  EXPECT_NE(error("graphdb_count_relation_checks", {{"checks", {{{"id", "obj:v"}, {"predicate", "feeds"}, {"otherId", ""}}}}})
                .find("missing field `incoming`"),
            std::string::npos);
  // An unknown id gives null in its own place, so a caller can match answers to ids by position.
  const json got = ok("graphdb_get_objects", {{"ids", {"obj:p2", "obj:none", "obj:p1"}}});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], ok("graphdb_get_object", {{"id", "obj:p2"}}));
  EXPECT_EQ(got[1], nullptr);
  EXPECT_EQ(got[2]["version"], 3);
  EXPECT_EQ(ok("graphdb_get_objects", {{"ids", json::array()}}), json::array());
}

TEST_F(OntologyWrites, BindingNeverRebinds) {
  // a and c have no objectType and can be bound; b already belongs to Valve. The version 2 on a
  // shows later that binding does not raise it.
  rows(R"(CREATE (:Entity {id: 'obj:a', kind: 'object', name: 'A', type: 'Pump', objectType: '', version: 2}),
          (:Entity {id: 'obj:b', kind: 'object', name: 'B', type: 'Pump', objectType: 'Valve', props: '{"k":1}'}),
          (:Entity {id: 'obj:c', kind: 'object', name: 'C', type: 'Pump', objectType: ''}))");
  // Two of these bind: a, and c on its first entry. b is already bound, obj:none does not exist,
  // and the last entry gives an empty type. The props of c are a text and not an object, so "{}"
  // is stored.
  const json bindings = {
      {{"id", "obj:a"}, {"objectType", "Pump"}, {"primaryKey", "A"}, {"props", {{"z", 1}, {"name", "A"}}}},
      {{"id", "obj:b"}, {"objectType", "Pump"}},
      {{"id", "obj:c"}, {"objectType", "Pump"}, {"props", "text"}},
      {{"id", "obj:none"}, {"objectType", "Pump"}},
      {{"id", "obj:c"}, {"objectType", ""}},
  };
  EXPECT_EQ(ok("graphdb_bind_instances", {{"root", "/w"}, {"bindings", bindings}}), (json{{"bound", 2}}));
  // The last column tells whether an embedding was written: true for the two that were bound,
  // false for b, which was passed over.
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id, e.objectType, e.primaryKey, e.props, e.version, coalesce(e.embedding, '') <> '' ORDER BY e.id"),
            json::parse(R"([["obj:a","Pump","A","{\"name\":\"A\",\"z\":1}",2,true],
                            ["obj:b","Valve","","{\"k\":1}",0,false],
                            ["obj:c","Pump","","{}",0,true]])"));
  // The same bindings again find nothing left to bind, so repeating the call is harmless.
  EXPECT_EQ(ok("graphdb_bind_instances", {{"root", "/w"}, {"bindings", bindings}}), (json{{"bound", 0}}));
  EXPECT_NE(error("graphdb_bind_instances", {{"root", "/w"}, {"bindings", {{{"objectType", "Pump"}}}}}).find("missing field `id`"),
            std::string::npos);
}

TEST_F(OntologyWrites, EditsApplyWithVersionsAndMerge) {
  const json create = {{"op", "createObject"}, {"id", "obj:pump:p1"}, {"objectType", "Pump"}, {"title", "P1"},
                       {"primaryKey", "p1"}, {"props", {{"a", 1}, {"b", 1}}}};
  // The second create uses the same id. It is counted as created again, replaces the props whole,
  // so that {"c":3} is left and not a merge, and raises the version from 1 to 2.
  json second = create;
  second["props"] = {{"c", 3}};
  EXPECT_EQ(edits({create, second}),
            json::parse(R"({"created":2,"modified":0,"deleted":0,"relationsCreated":0,"relationsDeleted":0,
                            "affected":[{"id":"obj:pump:p1","op":"createObject"},{"id":"obj:pump:p1","op":"createObject"}]})"));
  EXPECT_EQ(rows("MATCH (e:Entity {id: 'obj:pump:p1'}) RETURN e.kind, e.name, e.type, e.objectType, e.props, e.version, e.docs"),
            json::parse(R"([["object","P1","Pump","Pump","{\"c\":3}",2,""]])"));

  // Shallow merge, stored keys kept, null stored; version checks off at 0.
  rows("MATCH (e:Entity {id: 'obj:pump:p1'}) SET e.props = '{\"b\":1,\"a\":1}', e.version = 7");
  // One modify takes the version from 7 to 8. The edit of an unknown id and the edit with an
  // unknown op are passed over without an error and appear neither in the counts nor in
  // `affected`.
  const json result = edits({{{"op", "modifyObject"}, {"id", "obj:pump:p1"}, {"props", {{"b", 2}, {"n", nullptr}}}, {"expectedVersion", 0}},
                             {{"op", "modifyObject"}, {"id", "obj:missing"}, {"props", {{"x", 1}}}},
                             {{"op", "renameObject"}, {"id", "obj:pump:p1"}}});
  EXPECT_EQ(result["modified"], 1);
  EXPECT_EQ(result["affected"], json::parse(R"([{"id":"obj:pump:p1","op":"modifyObject"}])"));
  EXPECT_EQ(rows("MATCH (e:Entity {id: 'obj:pump:p1'}) RETURN e.props, e.version"),
            json::parse(R"([["{\"a\":1,\"b\":2,\"n\":null}",8]])"));

  // Relations: a missing end skips, a missing relation still counts as deleted.
  edits({{{"op", "createObject"}, {"id", "obj:b"}, {"objectType", "Valve"}}});
  // The repeated create counts twice but the graph holds one relation, and the one with an absent
  // end is not counted. Deleting a relation that does not exist still counts 1, so the counts
  // describe edits carried out, not rows changed.
  const json relations = edits({{{"op", "createRelation"}, {"source", "obj:pump:p1"}, {"target", "obj:b"}, {"predicate", "feeds"}},
                                {{"op", "createRelation"}, {"source", "obj:pump:p1"}, {"target", "obj:b"}, {"predicate", "feeds"}},
                                {{"op", "createRelation"}, {"source", "obj:pump:p1"}, {"target", "obj:absent"}, {"predicate", "feeds"}},
                                {{"op", "deleteRelation"}, {"source", "obj:b"}, {"target", "obj:pump:p1"}, {"predicate", "none"}}});
  EXPECT_EQ(relations["relationsCreated"], 2);
  EXPECT_EQ(relations["relationsDeleted"], 1);
  EXPECT_EQ(relations["affected"], json::array());
  EXPECT_EQ(count("MATCH ()-[r:REL]->() RETURN count(r)"), 1u);

  // Deleting removes asserted and inferred relations both ways.
  edits({{{"op", "createRelation"}, {"source", "obj:b"}, {"target", "obj:pump:p1"}, {"predicate", "back"}}});
  // One inferred relation each way, to show that deleting the object clears both directions.
  replace(json::array(), {{{"source", "obj:b"}, {"target", "obj:pump:p1"}, {"predicate", "i"}},
                          {{"source", "obj:pump:p1"}, {"target", "obj:b"}, {"predicate", "j"}}}, json::array());
  // Version 8 is the one left by the modify above, so the check passes. The second delete finds no
  // object and adds nothing to the count.
  EXPECT_EQ(edits({{{"op", "deleteObject"}, {"id", "obj:pump:p1"}, {"expectedVersion", 8}},
                   {{"op", "deleteObject"}, {"id", "obj:pump:p1"}}})["deleted"], 1);
  // The pattern names no relation type, so asserted and inferred relations are counted together.
  EXPECT_EQ(count("MATCH ()-[r]->() RETURN count(r)"), 0u);
}

TEST_F(OntologyWrites, AConflictOrAFailedStatementLeavesNothing) {
  edits({{{"op", "createObject"}, {"id", "obj:a"}, {"objectType", "Pump"}, {"props", {{"a", 1}}}},
         {{"op", "createObject"}, {"id", "obj:b"}, {"objectType", "Pump"}}});
  // Sets a version that no edit here has produced, so that the numbers in the conflict messages
  // are known: 4 stored, 3 or 5 expected.
  rows("MATCH (e:Entity {id: 'obj:a'}) SET e.version = 4");
  const json before = snapshot();
  // The create comes before the conflicting edit. It would succeed by itself, so the unchanged
  // snapshot below shows that it was rolled back.
  EXPECT_EQ(edits_error({{{"op", "createObject"}, {"id", "obj:c"}, {"objectType", "Pump"}},
                         {{"op", "modifyObject"}, {"id", "obj:a"}, {"props", {{"a", 2}}}, {"expectedVersion", 3}}}),
            "modifyObject 충돌: \"obj:a\" 의 버전이 4 이지만 3 을(를) 기대했습니다 (다른 곳에서 먼저 변경됨).");
  EXPECT_EQ(edits_error({{{"op", "deleteObject"}, {"id", "obj:b"}}, {{"op", "deleteObject"}, {"id", "obj:a"}, {"expectedVersion", 5}}}),
            "deleteObject 충돌: \"obj:a\" 의 버전이 4 이지만 5 을(를) 기대했습니다 (다른 곳에서 먼저 변경됨).");
  EXPECT_EQ(snapshot(), before);
  // A fraction is refused when the record is decoded, before any edit runs.
  EXPECT_NE(edits_error({{{"op", "modifyObject"}, {"id", "obj:a"}, {"expectedVersion", 1.5}}}).find("i64"), std::string::npos);

  // Any statement of a batch failing: the whole batch is gone, whatever edit it was in.
  const json batch = {{{"op", "createObject"}, {"id", "obj:c"}, {"objectType", "Pump"}, {"props", {{"x", 1}}}},
                      {{"op", "modifyObject"}, {"id", "obj:a"}, {"props", {{"a", 2}}}, {"expectedVersion", 4}},
                      {{"op", "createRelation"}, {"source", "obj:a"}, {"target", "obj:c"}, {"predicate", "feeds"}},
                      {{"op", "deleteRelation"}, {"source", "obj:b"}, {"target", "obj:a"}, {"predicate", "x"}},
                      {{"op", "deleteObject"}, {"id", "obj:b"}, {"expectedVersion", 1}}};
  expect_all_or_nothing([&](Connection& conn) { apply_object_edits(conn, decoded(batch), refresh()); });
  // The state after the one run that completed: a went from version 4 to 5, c was created at 1 and
  // b is gone. Had a failed run left anything behind, these numbers would differ.
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id, e.version ORDER BY e.id"), json::parse(R"([["obj:a",5],["obj:c",1]])"));
}

TEST_F(OntologyWrites, ChecksInTheBatchRefuseItWholeAndTheLogFollowsIt) {
  edits({{{"op", "createObject"}, {"id", "obj:p"}, {"objectType", "Pump"}},
         {{"op", "createObject"}, {"id", "obj:t1"}, {"objectType", "Tank"}},
         {{"op", "createObject"}, {"id", "obj:t2"}, {"objectType", "Tank"}},
         {{"op", "createRelation"}, {"source", "obj:p"}, {"target", "obj:t1"}, {"predicate", "feeds"}}});
  auto check = [](const char* id, const char* predicate, const char* other, bool incoming) {
    return json{{"id", id}, {"predicate", predicate}, {"otherId", other}, {"incoming", incoming}};
  };
  // The batch deletes the relation from p to t1 that some checks below look for. If the checks ran
  // after the edits they would not find it.
  const json batch = {{{"op", "createObject"}, {"id", "obj:q"}, {"objectType", "Pump"}},
                      {{"op", "modifyObject"}, {"id", "obj:p"}, {"props", {{"flow", 7}}}},
                      {{"op", "createRelation"}, {"source", "obj:p"}, {"target", "obj:t2"}, {"predicate", "feeds"}},
                      {{"op", "deleteRelation"}, {"source", "obj:p"}, {"target", "obj:t1"}, {"predicate", "feeds"}}};
  const json log = {{"invocation", "inv-1"}, {"at", "2026-03-01T00:00:00.000Z"}, {"action", "service"}, {"objectType", "Pump"}};
  auto apply = [&](json checks) {
    return ok("graphdb_apply_object_edits", {{"root", "/w"}, {"edits", batch}, {"checks", checks}, {"log", log}});
  };

  // The first check that finds a relation refuses: nothing is written, the log included, even
  // when the batch itself deletes that relation (the checks see the graph before the batch).
  const json before = snapshot();
  // p feeds nobody but t1, so with t1 left out the count is 0 and the check passes.
  const json passing = check("obj:p", "feeds", "obj:t1", false);
  // In the first list the second check leaves out t2, so it counts t1 and refuses with index 1;
  // the third would find a relation too but comes later. The last list puts the refusing check, in
  // array form, behind two passing ones, which gives index 2.
  for (const auto& [checks, index] : std::vector<std::pair<json, int>>{
           {json::array({passing, check("obj:p", "feeds", "obj:t2", false), check("obj:t1", "feeds", "obj:x", true)}), 1},
           {json::array({check("obj:t1", "feeds", "", true)}), 0},
           {json::array({passing, passing, json::array({"obj:t1", "feeds", "obj:q", true})}), 2}}) {
    // The refusal has no `logged` field, although the call asked for a log.
    EXPECT_EQ(apply(checks), json::parse(R"({"created":0,"modified":0,"deleted":0,"relationsCreated":0,
                                             "relationsDeleted":0,"affected":[],"refusedCheck":)" +
                                         std::to_string(index) + "}"))
        << checks;
    EXPECT_EQ(snapshot(), before);
  }
  EXPECT_NE(error("graphdb_apply_object_edits", {{"root", "/w"}, {"edits", batch}, {"checks", {{{"id", "obj:p"}}}}})
                .find("missing field `predicate`"),
            std::string::npos);

  // Checks that find nothing: the batch applies and its affected objects are logged in order.
  EXPECT_EQ(apply({passing, check("obj:t2", "feeds", "", true), check("obj:none", "feeds", "", false)}),
            json::parse(R"({"created":1,"modified":1,"deleted":0,"relationsCreated":1,"relationsDeleted":1,"logged":2,
                            "affected":[{"id":"obj:q","op":"createObject"},{"id":"obj:p","op":"modifyObject"}]})"));
  EXPECT_EQ(rows("MATCH (a)-[r:REL]->(b) RETURN a.id, b.id"), json::parse(R"([["obj:p","obj:t2"]])"));
  // Both entries carry the same time, so the higher id comes first: inv-1:1, the modify, ahead of
  // inv-1:0, the create.
  EXPECT_EQ(ok("graphdb_list_edit_log", {{"targetId", ""}, {"limit", 10}}),
            json::parse(R"([{"id":"inv-1:1","at":"2026-03-01T00:00:00.000Z","invocation":"inv-1","action":"service","objectType":"Pump","op":"modifyObject","targetId":"obj:p"},
                            {"id":"inv-1:0","at":"2026-03-01T00:00:00.000Z","invocation":"inv-1","action":"service","objectType":"Pump","op":"createObject","targetId":"obj:q"}])"));

  // Relation edits alone log nothing; a log write that fails loses the entries, never the batch.
  const json relation_only = {{{"op", "createRelation"}, {"source", "obj:q"}, {"target", "obj:t1"}, {"predicate", "backup"}}};
  EXPECT_EQ(ok("graphdb_apply_object_edits", {{"root", "/w"}, {"edits", relation_only}, {"log", log}})["logged"], 0);
  // Failing the n-th statement for n = 1, 2, ...: a failure in the batch fails the call with
  // nothing written; one in the log write answers the applied batch with none of its entries.
  json modify = {{"root", "/w"}, {"edits", json::array({{{"op", "modifyObject"}, {"id", "obj:q"}, {"props", {{"flow", 1}}}},
                                                       {{"op", "modifyObject"}, {"id", "obj:p"}, {"props", {{"flow", 1}}}}})}};
  modify["log"] = log;
  bool lost_log = false;
  for (std::size_t n = 1; n < 200 && !lost_log; ++n) {
    // A new invocation for each round gives the log entries new ids. With repeated ids, entries of
    // an earlier round could be mistaken for those of this one.
    const std::string invocation = "run-" + std::to_string(n);
    modify["log"]["invocation"] = invocation;
    const json unchanged = snapshot();
    fail_nth_statement(n);
    const Answer answer = commands.call("graphdb_apply_object_edits", modify);
    // Read and disarmed before the queries below, which would otherwise run with the failure still
    // armed.
    const bool fired = injected_failure_fired();
    fail_nth_statement(0);
    ASSERT_TRUE(fired) << "the log write never failed";
    // Three outcomes are allowed. The call fails and nothing has changed; it succeeds with logged
    // 0, so the log write was hit and the search ends; or it succeeds with both entries logged.
    if (!answer.ok) {
      ASSERT_EQ(snapshot(), unchanged) << n << ": " << answer.value;
    } else if (answer.value["logged"] == 0) {
      lost_log = true;
      EXPECT_EQ(answer.value["modified"], 2);
      EXPECT_EQ(count("MATCH (l:EditLog {invocation: '" + invocation + "'}) RETURN count(l)"), 0u);
    } else {
      EXPECT_EQ(answer.value["logged"], 2) << "a failure the frame tolerates";
    }
  }
  EXPECT_TRUE(lost_log);
  // Both props were {"flow":1} in each round, so this holds whichever round ended the loop.
  EXPECT_EQ(one("MATCH (e:Entity {id: 'obj:q'}) RETURN e.props"), "{\"flow\":1}");
}

TEST_F(OntologyWrites, EditLogKeepsFirstContentAndListsNewestFirst) {
  auto entry = [](const std::string& id, const std::string& at, const std::string& target) {
    return json{{"id", id}, {"at", at}, {"invocation", "inv"}, {"action", "act"}, {"objectType", "Pump"}, {"op", "modifyObject"}, {"targetId", target}};
  };
  auto append = [&](json entries) { return ok("graphdb_append_edit_log", {{"root", "/w"}, {"entries", entries}}); };
  EXPECT_EQ(append(json::array()), (json{{"appended", 0}}));
  // The entry with an empty id is dropped and not counted, so two given entries answer 1.
  EXPECT_EQ(append({entry("i:0", "2026-01-01T00:00:00.000Z", "obj:a"), entry("", "x", "obj:a")}), (json{{"appended", 1}}));
  // The id is known, so the stored row stays as it was, yet the entry counts as appended: the
  // number tells how many entries had an id, not how many rows are new.
  EXPECT_EQ(append({entry("i:0", "2027-01-01T00:00:00.000Z", "obj:b")}), (json{{"appended", 1}}));
  EXPECT_EQ(rows("MATCH (l:EditLog) RETURN l.at, l.targetId"), json::parse(R"([["2026-01-01T00:00:00.000Z","obj:a"]])"));

  // Creates 2005 entries, more than the cap of 2000. Starting at 10000 gives the numbers equal
  // length, so the order of the ids as text is also their numeric order and j:12004 is the
  // highest.
  rows("UNWIND range(10000, 12004) AS i CREATE (:EditLog {id: 'j:' + CAST(i AS STRING), at: '2026-02-01T00:00:00.000Z', "
       "invocation: 'inv', action: 'act', objectType: 'Pump', op: 'modifyObject', targetId: 'obj:b'})");
  const json all = ok("graphdb_list_edit_log", {{"targetId", ""}, {"limit", 5000}});
  ASSERT_EQ(all.size(), 2000u);
  EXPECT_EQ(all[0]["id"], "j:12004") << "ties fall to the higher id";
  EXPECT_EQ(all[0], entry("j:12004", "2026-02-01T00:00:00.000Z", "obj:b"));
  // The target is trimmed before it is compared, and a limit of 0 is raised to 1.
  const json one_target = ok("graphdb_list_edit_log", {{"targetId", " obj:a "}, {"limit", 0}});
  EXPECT_EQ(one_target, json::array({entry("i:0", "2026-01-01T00:00:00.000Z", "obj:a")}));
}

TEST_F(OntologyWrites, InferencesReplaceTheSnapshotWhole) {
  ingest({entity("obj:a", "A"), entity("obj:b", "B")}, json::array(), note("a.md"));
  // Repeated type names are stored as given, and the entry for an entity that does not exist
  // writes nothing.
  const json types = {{{"entityId", "obj:a"}, {"types", {"Machine", "Machine"}}}, {{"entityId", "obj:none"}, {"types", {"X"}}}};
  // The first two differ in their rule alone. They end up as one relation with the later rule, r2;
  // the third has an absent end and creates none.
  const json relations = {{{"source", "obj:a"}, {"target", "obj:b"}, {"predicate", "near"}, {"rule", "r1"}},
                          {{"source", "obj:a"}, {"target", "obj:b"}, {"predicate", "near"}, {"rule", "r2"}},
                          {{"source", "obj:a"}, {"target", "obj:none"}, {"predicate", "near"}, {"rule", ""}}};
  // Two violations share the id disjoint-types:a, so one row remains, with the message of the
  // later one. The cardinality violation is the one that names a predicate; the others read back
  // with "".
  const json violations = {{{"id", "disjoint-types:a"}, {"kind", "disjoint"}, {"severity", "error"}, {"message", "first"}, {"subject", "obj:a"}},
                           {{"id", "cardinality:b"}, {"kind", "cardinality"}, {"severity", "warning"}, {"message", "m"}, {"subject", "obj:b"}, {"predicate", "p"}},
                           {{"id", "disjoint-types:a"}, {"kind", "disjoint"}, {"severity", "error"}, {"message", "second"}, {"subject", "obj:a"}}};
  // The answer gives the lengths of the three lists, 2, 3 and 3, although the graph then holds one
  // inferred relation and two violations.
  EXPECT_EQ(replace(types, relations, violations), (json{{"types", 2}, {"relations", 3}, {"violations", 3}}));
  EXPECT_EQ(rows("MATCH (e:Entity) RETURN e.id, e.inferredTypes ORDER BY e.id"),
            json::parse(R"([["obj:a","[\"Machine\",\"Machine\"]"],["obj:b","[]"]])"));
  EXPECT_EQ(rows("MATCH ()-[r:INFERRED_REL]->() RETURN r.predicate, r.rule"), json::parse(R"([["near","r2"]])"));
  EXPECT_EQ(ok("graphdb_list_ontology_violations", json::object()),
            json::parse(R"([{"id":"cardinality:b","kind":"cardinality","severity":"warning","message":"m","subject":"obj:b","predicate":"p"},
                            {"id":"disjoint-types:a","kind":"disjoint","severity":"error","message":"second","subject":"obj:a","predicate":""}])"));

  // A failure anywhere leaves the earlier snapshot whole.
  expect_all_or_nothing([&](Connection& conn) {
    // The violation differs from those stored, so a run that replaced just part of the data would
    // show in the snapshot. Its predicate is spelled out because this call does not go through the
    // decoder.
    replace_ontology_inferences(conn, types, relations,
                                {{{"id", "v"}, {"kind", "k"}, {"severity", "error"}, {"message", "m"}, {"subject", "s"}, {"predicate", ""}}});
  });
  // The completed run above left its own results behind. Replacing them with three empty lists has
  // to clear them all and put inferredTypes back to "[]".
  EXPECT_EQ(replace(json::array(), json::array(), json::array()), (json{{"types", 0}, {"relations", 0}, {"violations", 0}}));
  EXPECT_EQ(rows("MATCH (e:Entity) WHERE e.inferredTypes <> '[]' RETURN e.id"), json::array());
  EXPECT_EQ(count("MATCH ()-[r:INFERRED_REL]->() RETURN count(r)") + count("MATCH (v:OntologyViolation) RETURN count(v)"), 0u);
}

}  // namespace
}  // namespace orvane::graph
