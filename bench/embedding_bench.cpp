// Entity embeddings over `entities` entities (XDG_DATA_HOME names a scratch data folder):
//  1. `graphdb_reindex_embeddings` through the dispatcher: its time and the process's peak
//     memory above what it held before;
//  2. `graphdb_semantic_search` with every embedding stored, against the same Cypher read of the
//     same rows directly through the engine's C++ interface on the same open database, in one
//     process (rounds alternate which side goes first; medians). Target: ratio 3 or less.
//   orvane_embedding_bench [entities] [rounds]   (default 50000 5)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "graph_bench.hpp"
#include "graph_db/commands.hpp"
#include "graph_db/state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "main/lbug.h"
#include "ontology_embedding/commands.hpp"
#include "timing.hpp"

namespace {

using nlohmann::json;
using orvane_bench::call;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;
namespace lb = lbug::common;

using orvane_bench::check;

// A line of /proc/self/status in kB: "VmHWM" the peak resident memory since the last
// reset_peak, "VmRSS" the resident memory now.
long status_kb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}
long peak_kb() { return status_kb("VmHWM"); }
long resident_kb() { return status_kb("VmRSS"); }
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The search's read, as the command runs it, with every value taken as text.
std::size_t read_directly(lbug::main::Connection& conn) {
  auto result = conn.query(
      "MATCH (e:Entity) RETURN e.id, e.name, e.type, e.objectType, e.summary, e.attrs, e.props, e.embedding");
  check(*result);
  std::size_t bytes = 0;
  while (result->hasNext()) {
    auto row = result->getNext();
    for (std::uint32_t i = 0; i < row->len(); ++i) {
      auto* v = row->getValue(i);
      if (!v->isNull()) bytes += v->getValue<std::string>().size();
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int entities = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

  orvane_bench::GraphCommands graph;
  auto& dispatcher = graph.dispatcher;
  orvane::register_ontology_embedding_commands(dispatcher);
  auto& state = graph.state();
  const json root = {{"root", "/bench/embeddings"}};
  if (!call(dispatcher, "graphdb_open", root)["connected"].get<bool>()) return 1;
  call(dispatcher, "graphdb_semantic_search", {{"query", "x"}, {"limit", 1}, {"minScore", 0}});  // makes the tables
  {
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    check(*conn.query(
        "UNWIND range(0, " + std::to_string(entities - 1) +
        ") AS i CREATE (:Entity {id: 'obj:e-' + CAST(i AS STRING), kind: 'object', name: 'Entity ' + CAST(i AS STRING), "
        "type: 'type' + CAST(i % 7 AS STRING), objectType: 'Thing', summary: 'a project note about alpha beta and "
        "gamma number ' + CAST(i % 1000 AS STRING), attrs: '{\"status\":\"open\"}', props: '{}', docs: '[]', "
        "primaryKey: '', embedding: ''})"));
  }

  // 1. Reindex.
  long before = resident_kb();
  reset_peak();
  auto start = Clock::now();
  auto report = call(dispatcher, "graphdb_reindex_embeddings", root);
  double reindex_ms = ms_since(start);
  long reindex_peak = peak_kb();
  if (report["indexed"] != entities) return 1;

  // 2. Search against the direct read.
  const json search = {{"query", "project alpha 42"}, {"limit", 24}, {"minScore", 0.18}};
  std::vector<double> ours, direct;
  std::size_t hits = 0;
  long search_peak = 0;
  auto through_dispatcher = [&] {
    long held = resident_kb();
    reset_peak();
    auto t = Clock::now();
    hits = call(dispatcher, "graphdb_semantic_search", search).size();
    ours.push_back(ms_since(t));
    search_peak = std::max(search_peak, peak_kb() - held);
  };
  auto engine_directly = [&] {
    auto t = Clock::now();
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    if (read_directly(conn) == 0) std::exit(1);
    direct.push_back(ms_since(t));
  };
  through_dispatcher();  // warms the engine's buffers; every embedding is already stored
  ours.clear();
  const std::string load_before = orvane_bench::load_now();
  orvane_bench::alternate(rounds, through_dispatcher, engine_directly);
  const std::string load = load_before + " → " + orvane_bench::load_now();
  const double ratio = orvane_bench::pair_ratio(ours, direct);
  std::printf("graphdb_reindex_embeddings of %d entities: %.0f ms, peak memory %.1f MB above the %.1f MB held\n",
              entities, reindex_ms, (reindex_peak - before) / 1024.0, before / 1024.0);
  std::printf("graphdb_semantic_search over %d stored embeddings (%zu hits), %d rounds, medians:\n", entities, hits,
              rounds);
  std::printf("  through the dispatcher    %9.0f ms   (peak memory %.1f MB above the held)\n", median(ours),
              search_peak / 1024.0);
  std::printf("  the same read directly    %9.0f ms\n", median(direct));
  std::printf("  ratio                     %9.2f   (target 3 or less; median of %d rounds' own ratios; load %s)\n", ratio,
              rounds, load.c_str());
  orvane_bench::record_ratio_value("graphdb_semantic_search ÷ the same read directly", ratio, 3, load);
  dispatcher.shutdown();
  state.close();
  return 0;
}
