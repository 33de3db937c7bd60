// The ontology's writes through the dispatcher against the same statements and embedding work
// run directly through the engine's C++ interface on the same open database, in one process
// (XDG_DATA_HOME names a scratch data folder), on a graph of `entities` entities:
//  1. `graphdb_ingest_ontology` of `batch` new entities and 3 x `batch` relations among them (no
//     transaction: per entity the source-list read, the MERGE and the embedding refresh; per
//     relation the read and the MERGE; a checkpoint), the new entities deleted again after every run;
//  2. `graphdb_replace_ontology_inferences` with `inferred` relations, `batch` inferred types and
//     `batch / 2` violations (one transaction of batched writes, then a checkpoint);
// each alternating which side goes first, medians; then the time of one
// `graphdb_remove_ontology_source` (a full scan of every relation and entity), reported alone.
//   orvane_ontology_writes_bench [entities] [batch] [inferred] [rounds]   (default 20000 1000 20000 5)
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph_bench.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/sources.hpp"
#include "main/lbug.h"
#include "ontology_embedding/commands.hpp"
#include "ontology_embedding/embedding.hpp"
#include "timing.hpp"
#include "unwind_rows.hpp"

namespace {

using nlohmann::json;
using orvane_bench::call;
using orvane_bench::check;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;
namespace lb = lbug::common;
namespace lm = lbug::main;

using Params = std::unordered_map<std::string, std::unique_ptr<lb::Value>>;

// Turns each value into an engine string, owned by the map. A fresh map is built for every
// execution, while the prepared statement is reused.
Params params(std::initializer_list<std::pair<const char*, std::string>> values) {
  Params out;
  for (const auto& [name, value] : values) out.emplace(name, std::make_unique<lb::Value>(value));
  return out;
}

// A null becomes "", the same as an empty string, and strings are taken as they are; other types
// go through the engine's own formatting.
std::string text(lb::Value* v) {
  if (v->isNull()) return "";
  return v->getDataType().getLogicalTypeID() == lb::LogicalTypeID::STRING ? v->getValue<std::string>() : v->toString();
}

// Prepares a statement once for use with many rows. A statement the engine rejects ends the whole
// process with code 1, so callers need not test the result.
std::unique_ptr<lm::PreparedStatement> prepared(lm::Connection& conn, const std::string& cypher) {
  auto statement = conn.prepare(cypher);
  if (!statement->isSuccess()) {
    std::fprintf(stderr, "engine: %s\n", statement->getErrorMessage().c_str());
    std::exit(1);
  }
  return statement;
}

// The first column of the first row as text, or "".
std::string first_text(lm::QueryResult& result) {
  // The error check comes before the rows are looked at, so a failed query is not taken for an
  // empty one. A missing row and a null column both give "", which is what merge_source_json then
  // receives for a new entity.
  check(result);
  if (!result.hasNext()) return "";
  return text(result.getNext()->getValue(0));
}

// Holds the rows as the JSON the command takes as arguments; ingest_directly reads the same
// arrays, so both sides work from input of one shape.
struct Extraction {
  json entities = json::array(), relations = json::array();
};

// Builds the input of one ingest run. `tag` keeps the ids of different runs apart, and the "new:"
// prefix is what the cleanup in main selects by, so the two must change together.
Extraction extraction(const std::string& tag, int batch) {
  Extraction out;
  for (int i = 0; i < batch; ++i) {
    out.entities.push_back({{"id", "new:" + tag + ":" + std::to_string(i)},
                            {"kind", i % 5 ? "object" : "activity"},
                            {"name", "Pump station " + std::to_string(i)},
                            {"type", "Equipment"},
                            {"summary", "A pump that feeds line " + std::to_string(i % 17)},
                            {"attrs", ""}});
  }
  // Relation k runs from entity k to 7k + 1, both modulo `batch`. With an even batch the triples
  // repeat after `batch` rows: at 1000, k = 5, 1005 and 2005 all give 5 to 36 with "feeds". The
  // later ones therefore find a stored doc and take the ON MATCH branch.
  for (int k = 0; k < 3 * batch; ++k) {
    out.relations.push_back({{"source", "new:" + tag + ":" + std::to_string(k % batch)},
                             {"target", "new:" + tag + ":" + std::to_string((k * 7 + 1) % batch)},
                             {"predicate", k % 2 ? "feeds" : "near"}});
  }
  return out;
}

// The ingest's statements and embedding work, run on the engine directly.
void ingest_directly(lm::Connection& conn, const Extraction& x, const orvane::graph::OntologySource& source) {
  // Statements are prepared inside this function, so their cost is part of the direct time.
  auto& provider = orvane::embedding::native_sentence_embedder();
  auto read = prepared(conn, "MATCH (e:Entity {id: $id}) RETURN e.docs");
  // The kind is set on creation only; an entity that already exists keeps its kind while its other
  // listed fields are overwritten.
  auto upsert = prepared(conn,
                         "MERGE (e:Entity {id: $id}) ON CREATE SET e.kind=$kind, e.name=$name, e.type=$type, "
                         "e.summary=$summary, e.attrs=$attrs, e.docs=$docs ON MATCH SET e.name=$name, e.type=$type, "
                         "e.summary=$summary, e.attrs=$attrs, e.docs=$docs");
  // The embedding text comes from the stored row and not from the input, since objectType and
  // props are not in the extraction. The six columns fill `cells` by position, so their order is
  // the order entity_text receives them in.
  auto columns = prepared(conn, "MATCH (e:Entity {id:$id}) RETURN e.name, e.type, e.objectType, e.summary, e.attrs, e.props");
  auto store = prepared(conn, "MATCH (e:Entity {id:$id}) SET e.embedding=$embedding");
  for (const auto& e : x.entities) {
    const std::string id = e["id"];
    // The stored sources are read before the upsert, because the new source is merged into them
    // and the upsert overwrites e.docs with the merged list.
    const std::string stored = first_text(*conn.executeWithParams(read.get(), params({{"id", id}})));
    check(*conn.executeWithParams(upsert.get(), params({{"id", id},
                                                        {"kind", e["kind"]},
                                                        {"name", e["name"]},
                                                        {"type", e["type"]},
                                                        {"summary", e["summary"]},
                                                        {"attrs", e["attrs"]},
                                                        {"docs", orvane::graph::merge_source_json(stored, source)}})));
    auto result = conn.executeWithParams(columns.get(), params({{"id", id}}));
    check(*result);
    if (!result->hasNext()) continue;
    auto row = result->getNext();
    std::array<std::string, 6> cells;
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = text(row->getValue(i));
    auto embedding = orvane::embedding::embed(orvane::embedding::entity_text(cells), provider);
    check(*conn.executeWithParams(store.get(), params({{"id", id}, {"embedding", orvane::embedding::serialize(embedding)}})));
  }
  // A relation is identified by source, predicate and target together, so two predicates between
  // the same pair are two relations, each with its own doc.
  auto rel_read = prepared(conn, "MATCH (a:Entity {id: $s})-[r:REL {predicate: $p}]->(b:Entity {id: $t}) RETURN r.doc");
  auto rel_upsert = prepared(conn,
                             "MATCH (a:Entity {id: $s}), (b:Entity {id: $t}) MERGE (a)-[r:REL {predicate: $p}]->(b) ON "
                             "CREATE SET r.doc=$docs ON MATCH SET r.doc=$docs");
  // Runs after the entity loop because the upsert matches both ends first: with either entity
  // absent, MATCH yields no row and MERGE creates nothing, without an error.
  for (const auto& r : x.relations) {
    const std::string s = r["source"], t = r["target"], p = r["predicate"];
    const std::string stored = first_text(*conn.executeWithParams(rel_read.get(), params({{"s", s}, {"t", t}, {"p", p}})));
    check(*conn.executeWithParams(
        rel_upsert.get(), params({{"s", s}, {"t", t}, {"p", p}, {"docs", orvane::graph::merge_source_json(stored, source)}})));
  }
  check(*conn.query("CHECKPOINT"));  // as the command ends
}

struct Inferences {
  json types = json::array(), relations = json::array(), violations = json::array();
};

// Builds one input that fits the seeded graph: the "obj:e" ids are those main writes, and the
// modulo keeps them within `entities`.
Inferences inferences(int entities, int batch, int inferred) {
  Inferences out;
  for (int i = 0; i < batch; ++i) {
    out.types.push_back({{"entityId", "obj:e" + std::to_string(i * 13 % entities)}, {"types", {"Equipment", "Asset"}}});
  }
  // Relation k links entity k to 11k + 3, modulo `entities`. Beyond that many rows the triples
  // repeat: with 20000 entities, k = 1 and k = 20001 both give e1 to e14. The index is a long,
  // which gives the product more room than an int where long is wider.
  for (long k = 0; k < inferred; ++k) {
    out.relations.push_back({{"source", "obj:e" + std::to_string(k % entities)},
                             {"target", "obj:e" + std::to_string((k * 11 + 3) % entities)},
                             {"predicate", "near"},
                             {"rule", "chain"}});
  }
  // Integer division, so a batch of 1 gives no violations. The numbered ids are distinct, so
  // within one input each violation is a row of its own.
  for (int i = 0; i < batch / 2; ++i) {
    out.violations.push_back({{"id", "cardinality:" + std::to_string(i)},
                              {"kind", "cardinality"},
                              {"severity", "error"},
                              {"message", "too many"},
                              {"subject", "obj:e" + std::to_string(i)},
                              {"predicate", "feeds"}});
  }
  return out;
}

void replace_directly(lm::Connection& conn, const Inferences& x) {
  // Clearing and rewriting share one transaction, so the old inferences are not gone for good
  // before the new ones are in place. A step that fails its check does not go on to COMMIT.
  check(*conn.query("BEGIN TRANSACTION"));
  check(*conn.query("MATCH ()-[r:INFERRED_REL]->() DELETE r"));
  // Resets every entity, also those the new input does not name, which would otherwise keep their
  // old types. It has to run before the typed rows are written, or it would wipe them.
  check(*conn.query("MATCH (e:Entity) SET e.inferredTypes='[]'"));
  check(*conn.query("MATCH (v:OntologyViolation) DELETE v"));
  auto types = prepared(conn, "UNWIND $rows AS r MATCH (e:Entity {id:r.id}) SET e.inferredTypes=r.types");
  // The callback gives the text for row r and column i, and the column names must be the fields
  // the statement reads from r.
  orvane_bench::unwind_rows(conn, types.get(), {"id", "types"}, x.types.size(),
                            [&](std::size_t r, std::size_t i) -> std::string {
                              // Column 0 is the id. Column 1 is the list dumped as JSON text, such
                              // as ["Equipment","Asset"], the same form as the '[]' written by the
                              // reset.
                              return i == 0 ? x.types[r]["entityId"].get<std::string>() : x.types[r]["types"].dump();
                            },
                            [](auto&) {});
  auto rels = prepared(conn,
                       "UNWIND $rows AS r MATCH (a:Entity {id:r.s}), (b:Entity {id:r.t}) MERGE (a)-[x:INFERRED_REL "
                       "{predicate:r.p}]->(b) ON CREATE SET x.rule=r.rule ON MATCH SET x.rule=r.rule");
  // The command collapses repeated (source, target, predicate) rows first; so does this side.
  json unique = orvane::graph::last_per_key(x.relations, {"source", "target", "predicate"});
  // Looked up by column number, so the order must follow the names s, t, p, rule passed below:
  // column 2 is sent as p and read from "predicate".
  const char* rel_keys[] = {"source", "target", "predicate", "rule"};
  orvane_bench::unwind_rows(conn, rels.get(), {"s", "t", "p", "rule"}, unique.size(),
                            [&](std::size_t r, std::size_t i) { return unique[r][rel_keys[i]].get<std::string>(); },
                            [](auto&) {});
  auto violations = prepared(
      conn,
      "UNWIND $rows AS r MERGE (v:OntologyViolation {id:r.id}) ON CREATE SET v.kind=r.kind, v.severity=r.severity, "
      "v.message=r.message, v.subject=r.subject, v.predicate=r.predicate ON MATCH SET v.kind=r.kind, "
      "v.severity=r.severity, v.message=r.message, v.subject=r.subject, v.predicate=r.predicate");
  // Same order as the column names in the call below; swapping two entries in only one of the
  // lists would store values under the wrong field without an error.
  const char* v_keys[] = {"id", "kind", "severity", "message", "subject", "predicate"};
  orvane_bench::unwind_rows(conn, violations.get(), {"id", "kind", "severity", "message", "subject", "predicate"},
                            x.violations.size(),
                            [&](std::size_t r, std::size_t i) { return x.violations[r][v_keys[i]].get<std::string>(); },
                            [](auto&) {});
  // Ends the transaction first; the checkpoint is then a statement of its own.
  check(*conn.query("COMMIT"));
  check(*conn.query("CHECKPOINT"));  // as the command ends
}

// Entry i of both vectors belongs to round i, whichever side went first, because each side appends
// exactly one time per round. The ratios rely on that pairing.
struct Pair {
  std::vector<double> ours, direct;
};

// The ratio is the median of the rounds' own ratios (each round one pair); the load beside it.
void report(const char* what, const Pair& p) {
  const double ratio = orvane_bench::pair_ratio(p.ours, p.direct);
  std::printf("%-44s %10.1f ms %10.1f ms %7.2f   (load %s)\n", what, median(p.ours), median(p.direct), ratio,
              orvane_bench::load_now().c_str());
  std::fflush(stdout);
  orvane_bench::record_ratio_value(std::string(what) + ": dispatcher ÷ engine directly", ratio, -1);
}

}  // namespace

int main(int argc, char** argv) {
  const int entities = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int batch = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int inferred = argc > 3 ? std::atoi(argv[3]) : 20000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure is out before the engine's checkpoint at close

  orvane_bench::GraphCommands commands;
  auto& dispatcher = commands.dispatcher;
  // Added to the graph commands before the first ingest is called.
  orvane::register_ontology_embedding_commands(dispatcher);
  auto& state = commands.state();
  const std::string root = "/bench/ontology-writes";
  call(dispatcher, "graphdb_ontology_stats", {{"root", root}});  // opens the root and makes the schema
  // Runs `work` on a new connection with the database mutex held. The connection is declared after
  // the lock and so is destroyed before the mutex is released. state.db must be open already,
  // which the stats call above sees to. Inside a timed run, locking and connecting count as direct
  // time.
  auto direct = [&](const std::function<void(lm::Connection&)>& work) {
    std::lock_guard lock(state.db_mutex);
    lm::Connection conn(&state.db->native());
    work(conn);
  };
  auto start = Clock::now();
  direct([&](lm::Connection& conn) {
    // Copied from files: a Cypher seed that looks up 20,000 computed ids scans the table per row.
    const std::string folder = std::getenv("XDG_DATA_HOME");
    // Writes one file per table and loads it. Fields are split at a bar and quoted with a single
    // quote because the JSON texts contain commas and double quotes; a seed text holding a bar or
    // a single quote would break the row.
    auto copy = [&](const std::string& table, const std::function<void(std::FILE*)>& lines) {
      const std::string path = folder + "/" + table + ".csv";
      std::FILE* out = std::fopen(path.c_str(), "w");
      if (!out) std::exit(1);
      lines(out);
      std::fclose(out);
      check(*conn.query("COPY " + table + " FROM '" + path + "' (DELIM='|', HEADER=false, QUOTE='\\'', ESCAPE='\\\\')"));
    };
    // Loaded before REL, whose rows refer to these entities by id. Each entity cites note i % 997,
    // so e5 and e1002 both cite notes/n5.md.
    copy("Entity", [&](std::FILE* out) {
      for (int i = 0; i < entities; ++i) {
        std::fprintf(out, "obj:e%d|object|Entity %d|Thing||{}|[{\"kind\":\"note\",\"ref\":\"notes/n%d.md\",\"title\":\"N\"}]||||0||[]\n",
                     i, i, i % 997);
      }
    });
    // One relation per entity, from i to 7i + 1 modulo `entities`, so e3 feeds e22. All of them
    // cite notes/a.md.
    copy("REL", [&](std::FILE* out) {
      for (int i = 0; i < entities; ++i) {
        std::fprintf(out, "obj:e%d|obj:e%d|feeds|[{\"kind\":\"note\",\"ref\":\"notes/a.md\",\"title\":\"A\"}]\n", i,
                     (i * 7 + 1) % entities);
      }
    });
  });
  std::printf("seeded %d entities and %d relations in %.0f ms\n", entities, entities, ms_since(start));
  std::printf("%-44s %13s %13s %7s\n", "", "dispatcher", "direct", "ratio");

  const orvane::graph::OntologySource source{"note", "notes/bench.md", "Bench"};
  const json source_json = {{"kind", source.kind}, {"ref", source.ref}, {"title", source.title}};
  // Deletes the new entities together with their relations, outside the timed part. Each run then
  // starts from the seeded entities, and its first write of an entity is a creation, not an
  // update.
  auto cleanup = [&] {
    direct([&](lm::Connection& conn) { check(*conn.query("MATCH (e:Entity) WHERE e.id STARTS WITH 'new:' DETACH DELETE e")); });
  };
  Pair ingest;
  // Shared by both sides, so no two runs use the same tag.
  int run = 0;
  auto timed = [](std::vector<double>& into, const std::function<void()>& work) {
    auto t = Clock::now();
    work();
    into.push_back(ms_since(t));
  };
  orvane_bench::alternate(
      rounds,
      [&] {
        // The input is built before the clock starts; only the command call is timed, and the
        // direct side does the same.
        auto x = extraction(std::to_string(run++), batch);
        timed(ingest.ours, [&] {
          call(dispatcher, "graphdb_ingest_ontology",
               {{"root", root}, {"entities", x.entities}, {"relations", x.relations}, {"source", source_json}, {"reset", false}});
        });
        cleanup();
      },
      [&] {
        auto x = extraction(std::to_string(run++), batch);
        timed(ingest.direct, [&] { direct([&](lm::Connection& conn) { ingest_directly(conn, x, source); }); });
        cleanup();
      });
  char label[96];
  std::snprintf(label, sizeof label, "ingest %d entities, %d relations", batch, 3 * batch);
  report(label, ingest);

  // One input serves all runs, since each replacement first clears what the one before wrote. The
  // very first run finds no inferred relations to delete, as the seed has none.
  const auto x = inferences(entities, batch, inferred);
  Pair replace;
  orvane_bench::alternate(
      rounds,
      [&] {
        timed(replace.ours, [&] {
          call(dispatcher, "graphdb_replace_ontology_inferences",
               {{"root", root}, {"inferredTypes", x.types}, {"inferredRelations", x.relations}, {"violations", x.violations}});
        });
      },
      [&] { timed(replace.direct, [&] { direct([&](lm::Connection& conn) { replace_directly(conn, x); }); }); });
  std::snprintf(label, sizeof label, "replace inferences (%d relations)", inferred);
  report(label, replace);

  start = Clock::now();
  // With 20000 entities the note is cited by e5, e1002 and so on up to e19945, 21 in all. The
  // seeded relations cite another note, so none of them names this one.
  call(dispatcher, "graphdb_remove_ontology_source", {{"root", root}, {"kind", ""}, {"reference", "notes/n5.md"}, {"prefix", false}});
  std::printf("graphdb_remove_ontology_source (one note, full scan of %d entities and %d relations): %.0f ms\n", entities,
              entities, ms_since(start));
  // The dispatcher is stopped before the database its commands use is closed.
  dispatcher.shutdown();
  state.close();
  return 0;
}
