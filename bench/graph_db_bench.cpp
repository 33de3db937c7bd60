// The graph database's open, measured in one process (XDG_DATA_HOME names a scratch data folder):
//  1. `graphdb_open` of the root that is open, through the dispatcher's JSON interface, against
//     what that call cannot avoid doing: a connection and the two probe queries made directly
//     through the engine's C++ interface on the same open database, in the same run (rounds
//     alternate; medians). Target: ratio 1.2 or less.
//     Beside them: the open procedure called in this thread (no dispatcher) and the dispatcher's
//     round trip for a call that does nothing.
//  2. A full open (close, open, schema, probe) switching between two databases of `entities`
//     entities each, through the dispatcher.
//   orvane_graph_db_bench [calls] [switches] [entities]   (default 2000 20 100000)
// ORVANE_BENCH_WORKERS sets the dispatcher's async worker count (default: one per core).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "graph_db/commands.hpp"
#include "graph_db/files.hpp"
#include "graph_db/open.hpp"
#include "graph_db/state.hpp"
#include "graph_bench.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "main/lbug.h"
#include "timing.hpp"  // (with it, the driver fails on request, as every driver does)

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double us_since(Clock::time_point start) { return std::chrono::duration<double, std::micro>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using orvane_bench::call;

void fill(orvane::GraphDbState& state, int entities) {
  std::lock_guard lock(state.db_mutex);
  orvane::graph::Connection conn(*state.db);
  conn.query("UNWIND range(1, " + std::to_string(entities) +
             ") AS i CREATE (:Entity {id: 'obj:e' + CAST(i AS STRING), kind: 'object', name: 'entity ' + "
             "CAST(i AS STRING), type: 'Thing', summary: 'a summary of some length for entity ' + CAST(i AS STRING), "
             "attrs: '{}', docs: '[]', props: '{}', version: 0})");
  conn.query("UNWIND range(1, 1000) AS i CREATE (:Note {path: 'n' + CAST(i AS STRING) + '.md', title: 'note'})");
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int switches = argc > 2 ? std::atoi(argv[2]) : 20;
  const int entities = argc > 3 ? std::atoi(argv[3]) : 100000;

  orvane_bench::GraphCommands graph({.workers = static_cast<unsigned>(std::getenv("ORVANE_BENCH_WORKERS") ? std::atoi(std::getenv("ORVANE_BENCH_WORKERS")) : 0)});
  auto& dispatcher = graph.dispatcher;
  auto& state = graph.state();

  // The dispatcher's own round trip: a call that does nothing (the status with nothing open).
  std::vector<double> idle;
  for (int i = 0; i < calls; ++i) {
    auto start = Clock::now();
    call(dispatcher, "graphdb_status", json::object());
    idle.push_back(us_since(start));
  }

  // Two databases of `entities` entities (and 1,000 notes) each.
  const std::string roots[] = {"/bench/one", "/bench/two"};
  for (const auto& root : roots) {
    if (!call(dispatcher, "graphdb_open", {{"root", root}})["connected"].get<bool>()) return 1;
    fill(state, entities);
  }
  call(dispatcher, "graphdb_close", json::object());

  // 1. The open root.
  call(dispatcher, "graphdb_open", {{"root", roots[0]}});
  std::vector<double> ours, inline_us, direct;
  std::uint64_t checksum = 0;
  auto through_dispatcher = [&] {
    auto start = Clock::now();
    auto status = call(dispatcher, "graphdb_open", {{"root", roots[0]}});
    ours.push_back(us_since(start));
    checksum += status["nodeCount"].get<std::uint64_t>();
  };
  auto in_this_thread = [&] {
    auto start = Clock::now();
    checksum += orvane::graph::ensure_open(state, roots[0]).nodeCount.value_or(0);
    inline_us.push_back(us_since(start));
  };
  auto engine_directly = [&] {
    auto start = Clock::now();
    {
      std::lock_guard lock(state.db_mutex);
      lbug::main::Connection conn(&state.db->native());
      auto ping = conn.query("RETURN 1");
      auto counted = conn.query("MATCH (n:Note) RETURN count(n) AS c");
      if (!ping->isSuccess() || !counted->isSuccess() || !counted->hasNext()) std::exit(1);
      checksum += static_cast<std::uint64_t>(counted->getNext()->getValue(0)->getValue<int64_t>());
    }
    direct.push_back(us_since(start));
  };
  // Each round runs the three in another order, so that none always follows the same one.
  // The ratio is the median of the rounds' own ratios (dispatcher ÷ engine directly).
  std::vector<std::function<void()>> sides = {through_dispatcher, in_this_thread, engine_directly};
  std::vector<double> ratios;
  const std::string load_before = orvane_bench::load_now();
  for (int round = 0; round < calls; ++round) {
    for (int k = 0; k < 3; ++k) sides[(round + k) % 3]();
    if (round % 6 == 5) std::swap(sides[0], sides[1]);
    ratios.push_back(ours.back() / direct.back());
  }
  const std::string load = load_before + " → " + orvane_bench::load_now();
  const double ours_us = median(ours), direct_us = median(direct), ratio = median(ratios);
  std::printf("graphdb_open of the open root (fast path), %d calls each, medians:\n", calls);
  std::printf("  through the dispatcher    %9.1f us\n", ours_us);
  std::printf("  (ensure_open, no dispatcher %8.1f us)\n", median(inline_us));
  std::printf("  engine C++ API directly   %9.1f us   (connection, RETURN 1, count of Note)\n", direct_us);
  std::printf("  (a call doing nothing      %8.1f us: the dispatcher's round trip)\n", median(idle));
  std::printf("  ratio                     %9.2f   (target 1.20 or less; median of %d per-round ratios; load %s)\n",
              ratio, calls, load.c_str());
  char value[32];
  std::snprintf(value, sizeof value, "%.2f×", ratio);
  orvane_bench::record_figure("graphdb_open of the open root ÷ engine directly", value, "≤ 1.2×",
                              ratio <= 1.2 ? "met" : "NOT met", load);

  // 2. Full opens, switching.
  std::vector<double> full;
  for (int i = 0; i < switches; ++i) {
    auto start = Clock::now();
    auto status = call(dispatcher, "graphdb_open", {{"root", roots[(i + 1) % 2]}});
    full.push_back(us_since(start) / 1000);
    if (!status["connected"].get<bool>()) return 1;
  }
  std::sort(full.begin(), full.end());
  std::printf("full open switching between two databases of %d entities, %d switches:\n", entities, switches);
  std::printf("  median %.1f ms, fastest %.1f ms, slowest %.1f ms\n", median(full), full.front(), full.back());
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(checksum));
  dispatcher.shutdown();
  state.close();
  return 0;
}
