// The ontology reads through the dispatcher against the same queries run directly through the
// engine's C++ interface on the same open database, in one process (XDG_DATA_HOME names a
// scratch data folder), on `entities` entities with `relations` stated and `relations / 4`
// inferred relations and `types` object types:
//  1. `graphdb_ontology_graph` with limit 50,000 (nodes and edges read as text, the inferred
//     types parsed), also against the direct read that builds the same JSON answer;
//  2. `graphdb_ontology_schema` (the six lists of every type parsed);
//  3. `graphdb_ontology_stats`;
// each alternating which side goes first, medians; then the time of one `graphdb_clear_ontology`.
//   orvane_ontology_bench [entities] [relations] [types] [rounds]   (default 50000 100000 500 5)
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graph_bench.hpp"
#include "graph_db/commands.hpp"
#include "graph_db/state.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "main/lbug.h"
#include "timing.hpp"

namespace {

using nlohmann::json;
using orvane_bench::call;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;
namespace lb = lbug::common;

std::unique_ptr<lbug::main::QueryResult> checked(std::unique_ptr<lbug::main::QueryResult> result) {
  if (!result->isSuccess()) {
    std::fprintf(stderr, "engine: %s\n", result->getErrorMessage().c_str());
    std::exit(1);
  }
  return result;
}

std::string text(lb::Value* v) {
  if (v->isNull()) return "";
  return v->getDataType().getLogicalTypeID() == lb::LogicalTypeID::STRING ? v->getValue<std::string>() : v->toString();
}

// Every row of `cypher` with each value as text, the columns in `parsed` read as JSON as well;
// with `keys`, each row also becomes a JSON object of those keys appended to `into`.
std::size_t read_rows(lbug::main::Connection& conn, const std::string& cypher, const std::vector<std::size_t>& parsed,
                      const std::vector<const char*>& keys = {}, json* into = nullptr) {
  auto result = checked(conn.query(cypher));
  std::size_t rows = 0;
  std::vector<std::string> cells;
  std::vector<json> values;
  while (result->hasNext()) {
    auto row = result->getNext();
    cells.clear();
    for (std::size_t i = 0; i < row->len(); ++i) cells.push_back(text(row->getValue(i)));
    values.assign(cells.begin(), cells.end());
    for (std::size_t i : parsed) values[i] = json::parse(cells[i], nullptr, false);
    if (into) {
      json& object = into->emplace_back(json::object());
      for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) object[keys[i]] = std::move(values[i]);
    }
    ++rows;
  }
  return rows;
}

// Writes `lines` to `path` and copies them into `table` (fields split at "|", no quoting: the
// JSON texts hold commas and double quotes but no bar and no single quote).
void copy_into(lbug::main::Connection& conn, const std::string& path, const std::string& table,
               const std::function<void(std::FILE*)>& lines) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) std::exit(1);
  lines(out);
  std::fclose(out);
  checked(conn.query("COPY " + table + " FROM '" + path + "' (DELIM='|', HEADER=false, QUOTE='\\'', ESCAPE='\\\\')"));
}

void seed(lbug::main::Connection& conn, const std::string& folder, int entities, int relations, int types) {
  copy_into(conn, folder + "/entities.csv", "Entity", [&](std::FILE* out) {
    for (int i = 0; i < entities; ++i) {
      std::fprintf(
          out,
          "obj:e%d|%s|Entity %d|Thing||{}|[{\"kind\":\"note\",\"ref\":\"notes/n%d.md\",\"title\":\"N\"}]|Pump||{}|0||"
          "[\"Equipment\",\"Asset\"]\n",
          i, i % 5 ? "object" : "activity", i, i % 997);
    }
  });
  auto rels = [&](const char* table, int count, int step, const char* tail) {
    copy_into(conn, folder + "/" + table + ".csv", table, [&](std::FILE* out) {
      for (long k = 0; k < count; ++k)
        std::fprintf(out, "obj:e%ld|obj:e%ld|%s\n", k % entities, (k * step + 1) % entities, tail);
    });
  };
  rels("REL", relations, 7, "feeds|[{\"kind\":\"note\",\"ref\":\"notes/a.md\",\"title\":\"A\"}]");
  rels("INFERRED_REL", relations / 4, 13, "near|chain");
  checked(conn.query(
      "UNWIND range(0, " + std::to_string(types - 1) +
      ") AS i CREATE (:ObjectType {apiName: concat('Type', CAST(i AS STRING)), display: 'T', icon: '', primaryKey: "
      "'tag', summary: '', docs: '', superTypes: '[\"Equipment\"]', equivalentTypes: '[]', disjointTypes: "
      "'[\"Site\"]', "
      "properties: '[{\"apiName\":\"tag\",\"type\":\"string\"},{\"apiName\":\"flow\",\"type\":\"double\"}]', links: "
      "'[{\"apiName\":\"at\",\"cardinality\":\"MANY_TO_ONE\",\"targetType\":\"Site\"}]', actions: "
      "'[{\"apiName\":\"repair\"}]'})"));
}

struct Pair {
  std::vector<double> ours, direct;
};

void measure(int rounds, Pair& p, const std::function<void()>& ours, const std::function<void()>& direct) {
  for (int round = 0; round < rounds; ++round) {
    auto one = [](std::vector<double>& into, const std::function<void()>& work) {
      auto start = Clock::now();
      work();
      into.push_back(ms_since(start));
    };
    if (round % 2) {
      one(p.direct, direct);
      one(p.ours, ours);
    } else {
      one(p.ours, ours);
      one(p.direct, direct);
    }
  }
}

// The ratio is the median of the rounds' own ratios (each round one pair); the load beside it.
void report(const char* what, const Pair& p) {
  const double ratio = orvane_bench::pair_ratio(p.ours, p.direct);
  std::printf("%-34s %10.1f ms %10.1f ms %7.2f   (load %s)\n", what, median(p.ours), median(p.direct), ratio,
              orvane_bench::load_now().c_str());
  orvane_bench::record_ratio_value(std::string(what) + ": dispatcher ÷ engine directly", ratio, -1);
}

}  // namespace

int main(int argc, char** argv) {
  const int entities = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int relations = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int types = argc > 3 ? std::atoi(argv[3]) : 500;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;

  orvane_bench::GraphCommands commands;
  auto& dispatcher = commands.dispatcher;
  auto& state = commands.state();
  const json root = {{"root", "/bench/ontology"}};
  call(dispatcher, "graphdb_ontology_stats", root);  // opens the root and makes the schema
  auto start = Clock::now();
  {
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    seed(conn, std::getenv("XDG_DATA_HOME"), entities, relations, types);
  }
  std::printf("seeded %d entities, %d stated and %d inferred relations, %d object types in %.0f ms\n", entities,
              relations, relations / 4, types, ms_since(start));

  auto direct = [&](const std::function<void(lbug::main::Connection&)>& work) {
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    work(conn);
  };
  std::printf("%-34s %13s %13s %7s\n", "", "dispatcher", "direct", "ratio");

  // The same queries read directly; with `build`, the rows also become a JSON answer of the
  // command's shape (objects keyed by field), to tell the engine's share from the answer's.
  auto graph_directly = [&](bool build) {
    direct([&](lbug::main::Connection& conn) {
      json nodes = json::array(), edges = json::array();
      const std::vector<const char*> node_keys = {"id",      "kind",       "name",         "type",
                                                  "sources", "objectType", "inferredTypes"};
      const std::vector<const char*> edge_keys = {"source", "target", "predicate", "sources"};
      const auto n = read_rows(
          conn,
          "MATCH (e:Entity) RETURN e.id, e.kind, e.name, e.type, e.docs, e.objectType, e.inferredTypes LIMIT 50000",
          {6}, node_keys, build ? &nodes : nullptr);
      const auto stated =
          read_rows(conn, "MATCH (a:Entity)-[r:REL]->(b:Entity) RETURN a.id, b.id, r.predicate, r.doc LIMIT 50000", {},
                    edge_keys, build ? &edges : nullptr);
      if (stated < 50000) {
        read_rows(conn,
                  "MATCH (a:Entity)-[r:INFERRED_REL]->(b:Entity) RETURN a.id, b.id, r.predicate, r.rule LIMIT " +
                      std::to_string(50000 - stated),
                  {}, edge_keys, build ? &edges : nullptr);
      }
      if (n == 0) std::exit(1);
    });
  };
  Pair graph, built;
  std::size_t nodes = 0, edges = 0;
  auto graph_command = [&] {
    auto answer = call(dispatcher, "graphdb_ontology_graph", {{"root", "/bench/ontology"}, {"limit", 50000}});
    nodes = answer["nodes"].size();
    edges = answer["edges"].size();
  };
  measure(rounds, graph, graph_command, [&] { graph_directly(false); });
  measure(rounds, built, graph_command, [&] { graph_directly(true); });
  char label[64];
  std::snprintf(label, sizeof label, "ontology graph (%zu nodes, %zu edges)", nodes, edges);
  report(label, graph);
  report("  against direct + the JSON answer", built);

  Pair schema;
  measure(
      rounds, schema, [&] { call(dispatcher, "graphdb_ontology_schema", root); },
      [&] {
        direct([&](lbug::main::Connection& conn) {
          read_rows(conn,
                    "MATCH (t:ObjectType) RETURN t.apiName, t.display, t.icon, t.primaryKey, t.summary, t.properties, "
                    "t.links, t.actions, t.superTypes, t.equivalentTypes, t.disjointTypes",
                    {5, 6, 7, 8, 9, 10});
        });
      });
  report("ontology schema", schema);

  Pair stats;
  measure(
      rounds, stats, [&] { call(dispatcher, "graphdb_ontology_stats", root); },
      [&] {
        direct([&](lbug::main::Connection& conn) {
          for (const char* q :
               {"MATCH (e:Entity) WHERE e.kind = 'object' RETURN count(e)",
                "MATCH (e:Entity) WHERE e.kind = 'activity' RETURN count(e)", "MATCH ()-[r:REL]->() RETURN count(r)"}) {
            read_rows(conn, q, {});
          }
        });
      });
  report("ontology stats", stats);

  start = Clock::now();
  auto cleared = call(dispatcher, "graphdb_clear_ontology", root);
  std::printf("graphdb_clear_ontology: %.0f ms (%s)\n", ms_since(start), cleared.dump().c_str());
  dispatcher.shutdown();
  state.close();
  return 0;
}
