// The note-link commands through the dispatcher against the same statements run directly
// through the engine's C++ interface on the same open database, in one process (XDG_DATA_HOME
// names a scratch data folder):
//  1. `graphdb_sync_graph` with reset of `notes` notes and `links` links over the same graph
//     (rounds alternate which side goes first; medians);
//  2. one note changed after the full sync (its title and its links, without reset): the time of
//     the call, target under 100 ms, and the process's peak memory so far beside the note count;
//  3. `graphdb_related` of one note with hops 1 to 5 on that graph.
// Target: ratio 1.2 or less each.
//   orvane_graph_commands_bench [notes] [links] [rounds]   (default 20000 100000 3; rounds 0 leaves
//   out the timed full syncs of 1.)
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph_db/commands.hpp"
#include "graph_db/state.hpp"
#include "graph_bench.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "main/lbug.h"
#include "timing.hpp"
#include "unwind_rows.hpp"

namespace {

using nlohmann::json;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;
namespace lb = lbug::common;

using orvane_bench::call;

using orvane_bench::check;

using Params = std::unordered_map<std::string, std::unique_ptr<lb::Value>>;

Params params(std::initializer_list<std::pair<const char*, const std::string*>> values) {
  Params out;
  for (const auto& [name, value] : values) out.emplace(name, std::make_unique<lb::Value>(*value));
  return out;
}

struct Graph {
  std::vector<std::pair<std::string, std::string>> notes;  // path, title
  std::vector<std::pair<std::string, std::string>> links;  // source, target
};

// The same statements as graphdb_sync_graph with reset: the rows in chunks through UNWIND; the
// links whose two ends are notes (read back once), each pair once, created with their ends joined
// by key.
void sync_directly(lbug::main::Connection& conn, const Graph& g) {
  check(*conn.query("CHECKPOINT"));
  check(*conn.query("MATCH ()-[r:LINKS_TO]->() DELETE r"));
  check(*conn.query("MATCH (n:Note) DELETE n"));
  auto upsert = conn.prepare(
      "UNWIND $rows AS r MERGE (n:Note {path: r.path}) ON CREATE SET n.title = r.title ON MATCH SET n.title = r.title");
  orvane_bench::unwind_rows(conn, upsert.get(), {"path", "title"}, g.notes.size(), [&](std::size_t r, std::size_t i) {
    return i ? g.notes[r].second : g.notes[r].first;
  }, check);
  std::unordered_set<std::string> live;
  {
    auto paths = conn.query("MATCH (n:Note) RETURN n.path");
    check(*paths);
    while (paths->hasNext()) live.insert(paths->getNext()->getValue(0)->getValue<std::string>());
  }
  std::unordered_set<std::string> seen;
  std::vector<const std::pair<std::string, std::string>*> links;
  for (const auto& link : g.links) {
    if (live.contains(link.first) && live.contains(link.second) && seen.insert(link.first + '\n' + link.second).second) {
      links.push_back(&link);
    }
  }
  auto link = conn.prepare(
      "UNWIND $rows AS r WITH r.source AS a, r.target AS b MATCH (x:Note {path: a}) WITH x, b "
      "MATCH (y:Note {path: b}) CREATE (x)-[:LINKS_TO]->(y)");
  orvane_bench::unwind_rows(conn, link.get(), {"source", "target"}, links.size(), [&](std::size_t r, std::size_t i) {
    return i ? links[r]->second : links[r]->first;
  }, check);
}

std::string text(lb::Value* v) {
  if (v->isNull()) return "";
  return v->getDataType().getLogicalTypeID() == lb::LogicalTypeID::STRING ? v->getValue<std::string>() : v->toString();
}

// The same statements as graphdb_related (the returned notes' links in one statement); answers the
// numbers of nodes and edges.
std::pair<std::size_t, std::size_t> related_directly(lbug::main::Connection& conn, const std::string& id, int hops) {
  std::unordered_set<std::string> seen;
  std::vector<std::pair<std::string, std::string>> nodes, edges;
  auto add = [&](lbug::main::QueryResult& result) {
    check(result);
    while (result.hasNext()) {
      auto row = result.getNext();
      std::string path = text(row->getValue(0));
      if (path.empty() || !seen.insert(path).second) continue;
      nodes.emplace_back(std::move(path), text(row->getValue(1)));
    }
  };
  auto centre = conn.prepare("MATCH (c:Note {path: $id}) RETURN c.path, c.title");
  add(*conn.executeWithParams(centre.get(), params({{"id", &id}})));
  auto around = conn.prepare("MATCH (c:Note {path: $id})-[:LINKS_TO*1.." + std::to_string(hops) +
                             "]-(m:Note) RETURN DISTINCT m.path, m.title");
  add(*conn.executeWithParams(around.get(), params({{"id", &id}})));
  if (!nodes.empty()) {
    auto out = conn.prepare("UNWIND $paths AS p MATCH (a:Note {path: p})-[:LINKS_TO]->(b:Note) RETURN a.path, b.path");
    std::vector<std::unique_ptr<lb::Value>> paths;
    for (const auto& node : nodes) paths.push_back(std::make_unique<lb::Value>(node.first));
    Params list;
    list.emplace("paths", std::make_unique<lb::Value>(lb::LogicalType::LIST(lb::LogicalType::STRING()), std::move(paths)));
    auto result = conn.executeWithParams(out.get(), std::move(list));
    check(*result);
    std::unordered_map<std::string, std::vector<std::string>> links;
    while (result->hasNext()) {
      auto row = result->getNext();
      std::string target = text(row->getValue(1));
      if (!target.empty() && seen.contains(target)) links[text(row->getValue(0))].push_back(std::move(target));
    }
    for (const auto& node : nodes) {
      auto found = links.find(node.first);
      if (found == links.end()) continue;
      for (auto& target : found->second) edges.emplace_back(node.first, std::move(target));
    }
  }
  return {nodes.size(), edges.size()};
}

}  // namespace

int main(int argc, char** argv) {
  const int notes = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int links = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

  orvane_bench::GraphCommands graph;
  auto& dispatcher = graph.dispatcher;
  auto& state = graph.state();
  if (!call(dispatcher, "graphdb_open", {{"root", "/bench/links"}})["connected"].get<bool>()) return 1;

  // Every note links to `links / notes` others picked by a fixed generator (no self links).
  Graph g;
  json nodes = json::array(), edges = json::array();
  for (int i = 0; i < notes; ++i) {
    g.notes.emplace_back("notes/n" + std::to_string(i) + ".md", "Note " + std::to_string(i));
    nodes.push_back({{"id", g.notes.back().first}, {"title", g.notes.back().second}});
  }
  std::uint64_t seed = 42;
  for (int k = 0; k < links; ++k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    int from = k % notes, to = static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(notes));
    if (to == from) to = (to + 1) % notes;
    g.links.emplace_back(g.notes[from].first, g.notes[to].first);
    edges.push_back({{"source", g.links.back().first}, {"target", g.links.back().second}});
  }
  const json sync_args = {{"nodes", nodes}, {"edges", edges}, {"reset", true}};

  // 1. Sync.
  std::vector<double> ours, direct;
  auto through_dispatcher = [&] {
    auto start = Clock::now();
    auto answer = call(dispatcher, "graphdb_sync_graph", sync_args);
    ours.push_back(ms_since(start));
    if (answer["edges"] != links) std::exit(1);
  };
  auto engine_directly = [&] {
    auto start = Clock::now();
    {
      std::lock_guard lock(state.db_mutex);
      lbug::main::Connection conn(&state.db->native());
      sync_directly(conn, g);
    }
    direct.push_back(ms_since(start));
  };
  // Every measured sync starts from the full graph: it deletes as much as it writes.
  {
    auto start = Clock::now();
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    sync_directly(conn, g);
    std::printf("first full sync, engine C++ API directly: %.0f ms\n", ms_since(start));
  }
  if (rounds > 0) {
    const std::string load_before = orvane_bench::load_now();
    orvane_bench::alternate(rounds, through_dispatcher, engine_directly);
    const std::string load = load_before + " → " + orvane_bench::load_now();
    const double sync_ratio = orvane_bench::pair_ratio(ours, direct);
    rusage sync_usage{};
    getrusage(RUSAGE_SELF, &sync_usage);
    std::printf("graphdb_sync_graph with reset, %d notes and %d links, %d rounds, medians (peak memory %ld MB):\n",
                notes, links, rounds, sync_usage.ru_maxrss / 1024);
    std::printf("  through the dispatcher    %9.0f ms\n", median(ours));
    std::printf("  engine C++ API directly   %9.0f ms\n", median(direct));
    std::printf("  ratio                     %9.2f   (target 1.20 or less; median of %d rounds' own ratios; load %s)\n",
                sync_ratio, rounds, load.c_str());
    orvane_bench::record_ratio_value("graphdb_sync_graph ÷ engine directly", sync_ratio, 1.2, load);
  }

  // 2. One note changed after the full sync: its new title and its links again, no reset.
  {
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
      const int at = (i * 7919) % notes;
      json one = json::array({{{"id", g.notes[at].first}, {"title", "Changed " + std::to_string(i)}}});
      json its = json::array();
      for (int k = 0; k < 5; ++k)
        its.push_back({{"source", g.notes[at].first}, {"target", g.notes[(at + 1 + k * 13) % notes].first}});
      auto start = Clock::now();
      call(dispatcher, "graphdb_sync_graph", {{"nodes", one}, {"edges", its}, {"reset", false}});
      times.push_back(ms_since(start));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double change = median(times);
    std::printf("graphdb_sync_graph of one note after the full sync of %d notes: %.1f ms (median of 7; target under "
                "100 ms); peak memory so far %ld MB\n",
                notes, change, usage.ru_maxrss / 1024);
    char value[32];
    std::snprintf(value, sizeof value, "%.1f ms", change);
    orvane_bench::record_figure("graphdb_sync_graph, one note after " + std::to_string(notes) + " notes", value,
                                "< 100 ms", change < 100 ? "met" : "NOT met");
  }

  // 3. Related, hops 1 to 5, of the first note.
  const std::string centre = g.notes[0].first;
  std::printf("graphdb_related of one note on that graph, medians:\n");
  std::printf("  hops  nodes   edges   calls  dispatcher ms  direct ms   ratio (median of the calls' own ratios; load %s)\n",
              orvane_bench::load_now().c_str());
  for (int hops = 1; hops <= 5; ++hops) {
    std::vector<double> a, b;
    std::size_t n = 0, e = 0;
    const int calls = hops <= 2 ? 21 : hops == 3 ? 7 : 3;
    for (int i = 0; i < calls; ++i) {
      auto run_ours = [&] {
        auto start = Clock::now();
        auto answer = call(dispatcher, "graphdb_related", {{"id", centre}, {"hops", hops}});
        a.push_back(ms_since(start));
        n = answer["nodes"].size();
        e = answer["edges"].size();
      };
      auto run_direct = [&] {
        auto start = Clock::now();
        std::lock_guard lock(state.db_mutex);
        lbug::main::Connection conn(&state.db->native());
        auto counted = related_directly(conn, centre, hops);
        b.push_back(ms_since(start));
        if (counted.first != n && n) std::exit(1);
      };
      if (i % 2) {
        run_ours();
        run_direct();
      } else {
        run_direct();
        run_ours();
      }
    }
    const double ratio = orvane_bench::pair_ratio(a, b);
    std::printf("  %4d %6zu %7zu %7d %14.1f %10.1f %7.2f\n", hops, n, e, calls, median(a), median(b), ratio);
    orvane_bench::record_ratio_value("graphdb_related, hops " + std::to_string(hops) + " ÷ engine directly", ratio, 1.2);
  }
  dispatcher.shutdown();
  state.close();
  return 0;
}
