// `graphdb_ingest_reference_graph` through the dispatcher against the same statements in one
// transaction run directly through the engine's C++ interface on the same open database, in one
// process (XDG_DATA_HOME names a scratch data folder): a workspace of `notes` notes, as many
// missing link targets beside them (2 x notes resources) and `links` occurrences, with reset,
// a new signature each time, each side writing into emptied tables (the command writes only what
// differs from what the graph holds, so a write over the same projection would write nothing:
// both sides write the whole projection only when the graph holds none of it; rounds alternate
// which side goes first; medians); then one note's rows changed after that full write (the command
// writes that change alone; target under 100 ms), and the same projection sent again with its
// signature, which writes nothing. Target: ratio 1.2 or less.
//   orvane_reference_mirror_bench [notes] [links] [rounds] [ours]   (default 20000 100000 3; "ours": the
// dispatcher's side alone, for a size whose one-transaction side would not fit in memory)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph_bench.hpp"
#include "graph_db/commands.hpp"
#include "graph_db/state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "main/lbug.h"
#include "timing.hpp"
#include "unwind_rows.hpp"

namespace {

using nlohmann::json;
using orvane_bench::call;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;
using orvane_bench::unwind_rows;
namespace lb = lbug::common;

using orvane_bench::check;

constexpr const char* kResourceFields[] = {"id", "kind", "locator", "title", "state", "version", "lastSeenAt", "deletedAt"};
constexpr const char* kOccurrenceFields[] = {"id", "targetLocator", "kind", "location", "policy", "state"};

// The same statements as graphdb_ingest_reference_graph with reset and a signature: the rows in
// chunks through UNWIND, created into the emptied tables, the links' ends joined by their keys.
void ingest_directly(lbug::main::Connection& conn, const json& resources, const json& references, const std::string& signature) {
  check(*conn.query("MATCH (n:MirrorState {kind: 'reference'}) RETURN n.signature"));
  check(*conn.query("BEGIN TRANSACTION"));
  check(*conn.query("MATCH ()-[r:TARGETS]->() DELETE r"));
  check(*conn.query("MATCH ()-[r:HAS_REFERENCE]->() DELETE r"));
  check(*conn.query("MATCH (n:RefOccurrence) DELETE n"));
  check(*conn.query("MATCH (n:RefResource) DELETE n"));
  auto resource = conn.prepare(
      "UNWIND $rows AS r CREATE (n:RefResource {id: r.id, kind: r.kind, locator: r.locator, title: r.title, "
      "state: r.state, version: r.version, lastSeenAt: r.lastSeenAt, deletedAt: r.deletedAt})");
  const std::vector<std::string> resource_fields(std::begin(kResourceFields), std::end(kResourceFields));
  unwind_rows(conn, resource.get(), resource_fields, resources.size(),
              [&](std::size_t r, std::size_t i) { return resources[r][kResourceFields[i]].get<std::string>(); }, check);
  auto occurrence = conn.prepare(
      "UNWIND $rows AS r CREATE (n:RefOccurrence {id: r.id, targetLocator: r.targetLocator, kind: r.kind, "
      "location: r.location, policy: r.policy, state: r.state, metadata: r.metadata})");
  auto ownership = conn.prepare(
      "UNWIND $rows AS r WITH r.source AS a, r.occurrence AS b MATCH (x:RefResource {id: a}) WITH x, b "
      "MATCH (y:RefOccurrence {id: b}) CREATE (x)-[:HAS_REFERENCE]->(y)");
  auto target = conn.prepare(
      "UNWIND $rows AS r WITH r.occurrence AS a, r.target AS b MATCH (x:RefOccurrence {id: a}) WITH x, b "
      "MATCH (y:RefResource {id: b}) CREATE (x)-[:TARGETS]->(y)");
  std::vector<std::string> occurrence_fields(std::begin(kOccurrenceFields), std::end(kOccurrenceFields));
  occurrence_fields.push_back("metadata");
  unwind_rows(conn, occurrence.get(), occurrence_fields, references.size(), [&](std::size_t r, std::size_t i) {
    return i < std::size(kOccurrenceFields) ? references[r][kOccurrenceFields[i]].get<std::string>()
                                            : references[r]["metadata"].dump();
  }, check);
  unwind_rows(conn, ownership.get(), {"source", "occurrence"}, references.size(), [&](std::size_t r, std::size_t i) {
    return references[r][i ? "id" : "sourceId"].get<std::string>();
  }, check);
  unwind_rows(conn, target.get(), {"occurrence", "target"}, references.size(), [&](std::size_t r, std::size_t i) {
    return references[r][i ? "targetId" : "id"].get<std::string>();
  }, check);
  auto mirror = conn.prepare(
      "MERGE (n:MirrorState {kind: 'reference'}) ON CREATE SET n.signature=$signature ON MATCH SET n.signature=$signature");
  std::unordered_map<std::string, std::unique_ptr<lb::Value>> params;
  params.emplace("signature", std::make_unique<lb::Value>(signature));
  check(*conn.executeWithParams(mirror.get(), std::move(params)));
  check(*conn.query("COMMIT"));
}

std::string hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  const int notes = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int links = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  // "ours": the dispatcher's side alone (the engine's side writes all in one transaction, which
  // at a large size holds gigabytes of its own)
  const bool ours_only = argc > 4 && std::string(argv[4]) == "ours";

  orvane_bench::GraphCommands graph;
  auto& dispatcher = graph.dispatcher;
  auto& state = graph.state();
  const std::string root = "/bench/references";
  if (!call(dispatcher, "graphdb_open", {{"root", root}})["connected"].get<bool>()) return 1;

  // Every note is a resource; each has a missing link target beside it; every note links to
  // `links / notes` others (a fifth of them to missing ones) picked by a fixed generator.
  json resources = json::array(), references = json::array();
  auto doc = [](int i, bool missing) { return "document:" + hex16(static_cast<std::uint64_t>(i) * 2 + (missing ? 1 : 0)); };
  for (int i = 0; i < notes; ++i) {
    const std::string path = "notes/n" + std::to_string(i) + ".md";
    resources.push_back({{"id", doc(i, false)}, {"kind", "note"}, {"locator", root + "::" + path}, {"title", "Note " + std::to_string(i)},
                         {"state", "active"}, {"version", std::to_string(100 + i)}, {"lastSeenAt", ""}, {"deletedAt", ""}});
    resources.push_back({{"id", doc(i, true)}, {"kind", "note"}, {"locator", root + "::missing/m" + std::to_string(i) + ".md"},
                         {"title", "m" + std::to_string(i) + ".md"}, {"state", "missing"}, {"version", ""}, {"lastSeenAt", ""}, {"deletedAt", ""}});
  }
  std::uint64_t seed = 42;
  for (int k = 0; k < links; ++k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const int from = k % notes, to = static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(notes));
    const bool missing = k % 5 == 0;
    const auto& target = resources[2 * to + (missing ? 1 : 0)];
    references.push_back({{"id", "reference:" + hex16(seed)}, {"sourceId", resources[2 * from]["id"]}, {"targetId", target["id"]},
                          {"targetLocator", target["locator"]}, {"kind", "wikilink"}, {"location", "wikilink:" + std::to_string(k / notes)},
                          {"policy", "preserve"}, {"state", missing ? "dangling" : "live"},
                          {"metadata", {{"alias", ""}, {"target", "n" + std::to_string(to)}}}});
  }

  std::vector<double> ours, direct;
  int signature = 0;
  json last_args;
  // Each measured write starts with the log written out, so that no side pays for a checkpoint
  // the engine takes at a commit because of what the other side wrote.
  auto checkpoint = [&] {
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    check(*conn.query("CHECKPOINT"));
  };
  // Each side writes into emptied tables, emptied outside its time.
  auto empty = [&] {
    std::lock_guard lock(state.db_mutex);
    lbug::main::Connection conn(&state.db->native());
    check(*conn.query("MATCH ()-[r:TARGETS]->() DELETE r"));
    check(*conn.query("MATCH ()-[r:HAS_REFERENCE]->() DELETE r"));
    check(*conn.query("MATCH (n:RefOccurrence) DELETE n"));
    check(*conn.query("MATCH (n:RefResource) DELETE n"));
  };
  auto through_dispatcher = [&] {
    last_args = {{"root", root}, {"resources", resources}, {"references", references}, {"reset", true},
                 {"signature", "s" + std::to_string(++signature)}};
    empty();
    checkpoint();
    auto start = Clock::now();
    auto answer = call(dispatcher, "graphdb_ingest_reference_graph", last_args);
    ours.push_back(ms_since(start));
    if (answer["references"] != links) std::exit(1);
  };
  auto engine_directly = [&] {
    empty();
    checkpoint();
    auto start = Clock::now();
    {
      std::lock_guard lock(state.db_mutex);
      lbug::main::Connection conn(&state.db->native());
      ingest_directly(conn, resources, references, "s" + std::to_string(++signature));
    }
    direct.push_back(ms_since(start));
  };
  const std::string load_before = orvane_bench::load_now();
  if (ours_only) {
    for (int round = 0; round < rounds; ++round) through_dispatcher();
  } else {
    orvane_bench::alternate(rounds, through_dispatcher, engine_directly);
  }
  const std::string load = load_before + " → " + orvane_bench::load_now();
  const double ratio = orvane_bench::pair_ratio(ours, direct);
  std::printf("graphdb_ingest_reference_graph with reset, %zu resources and %zu occurrences (%d notes), %d rounds, medians:\n",
              resources.size(), references.size(), notes, rounds);
  std::printf("  through the dispatcher    %9.0f ms\n", median(ours));
  if (!ours_only) {
    std::printf("  engine C++ API directly   %9.0f ms\n", median(direct));
    std::printf("  ratio                     %9.2f   (target 1.20 or less; median of %d rounds' own ratios; load %s)\n", ratio,
                rounds, load.c_str());
    orvane_bench::record_ratio_value("graphdb_ingest_reference_graph ÷ engine directly", ratio, 1.2, load);
  }

  // After a full write, one note changed: its title and one of its links' state.
  through_dispatcher();
  std::vector<double> changed;
  for (int i = 0; i < 5; ++i) {
    json args = last_args;
    args["resources"][0]["title"] = "Note 0, edited " + std::to_string(i);
    args["references"][0]["state"] = i % 2 ? "live" : "dangling";
    args["signature"] = "c" + std::to_string(i);
    checkpoint();
    auto start = Clock::now();
    call(dispatcher, "graphdb_ingest_reference_graph", args);
    changed.push_back(ms_since(start));
  }
  std::printf("  one note changed          %9.1f ms   (after the full write; target under 100 ms; includes reading the arguments)\n",
              median(changed));
  {
    char value[32];
    std::snprintf(value, sizeof value, "%.1f ms", median(changed));
    orvane_bench::record_figure("graphdb_ingest_reference_graph of one note's change after a full write", value, "< 100 ms",
                                median(changed) < 100 ? "met" : "NOT met");
  }

  // The last projection again with its signature: one query, nothing written.
  std::vector<double> skipped;
  through_dispatcher();  // stores the signature that the repeats carry
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    call(dispatcher, "graphdb_ingest_reference_graph", last_args);
    skipped.push_back(ms_since(start));
  }
  std::printf("  repeated signature        %9.1f ms   (nothing written; includes reading the arguments)\n", median(skipped));
  auto dangling = call(dispatcher, "graphdb_list_dangling_references", {{"root", root}, {"limit", 50000}});
  std::printf("  dangling listed           %9zu rows\n", dangling.size());
  dispatcher.shutdown();
  state.close();
  return 0;
}
