// A program for the crash-recovery test: opens the graph database of a root through the back end
// (XDG_DATA_HOME names the data folder) and writes until it is killed, printing "ok <n>" on
// standard output after each commit, n being the number of rows of its table then committed.
//
//   graph_db_crash_child hold <root>   opens, prints "ready", waits for standard input to close
//   graph_db_crash_child auto <root>   one Note per auto-committed statement
//   graph_db_crash_child batch <root>  transactions of kBatch Notes with long titles, bracketed as
//                                       the back end's batch writes are (in_transaction: each
//                                       ends with a checkpoint)
//   graph_db_crash_child txn <root>    the same transactions bare (the engine checkpoints alone)
//   graph_db_crash_child agent <root>  kEntities entities (before "ready", checkpointed as the
//                                       ontology's writes are), then agent mirrors of
//                                       kAgents nodes and their edges (graphdb_ingest_agent_graph's
//                                       body, with reset)
//   graph_db_crash_child ref <root>    reference projections of kRefs further resources and as many
//                                       occurrences each (graphdb_ingest_reference_graph's body,
//                                       without reset)
#include <unistd.h>

#include <cstdio>
#include <string>

#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "graph_db/open.hpp"
#include "graph_db/state.hpp"
#include "graph_db/test_child.hpp"

namespace {

using orvane::graph::Connection;

using namespace orvane::graph::testing;

void say(const std::string& line) {
  std::string text = line + "\n";
  (void)!::write(1, text.data(), text.size());
}

std::int64_t count(Connection& conn, const std::string& table) {
  return conn.query("MATCH (n:" + table + ") RETURN count(n) AS c").rows()[0]["c"].get<std::int64_t>();
}

const std::string kLongText(400, 'x');

// The agent mirror that every "agent" round writes: a chain of kAgents tasks.
void agent_mirrors(orvane::GraphDbState& state, const std::string& root) {
  nlohmann::json nodes = nlohmann::json::array(), edges = nlohmann::json::array();
  for (int i = 1; i <= kAgents; ++i) {
    const std::string id = "task:" + std::to_string(i);
    nodes.push_back({{"id", id}, {"label", "task"}, {"name", kLongText}, {"at", ""}, {"props", {{"status", "todo"}}}});
    if (i > 1) edges.push_back({{"from", id}, {"to", "task:" + std::to_string(i - 1)}, {"rel", "after"}});
  }
  for (;;) {
    orvane::graph::ingest_agent_graph(state, root, nodes, edges, true);
    say("ok " + std::to_string(kAgents));
  }
}

// Projections of kRefs new resources each, every one pointing at the next.
void reference_projections(orvane::GraphDbState& state, const std::string& root, std::int64_t n) {
  for (;; n += kRefs) {
    nlohmann::json resources = nlohmann::json::array(), references = nlohmann::json::array();
    for (std::int64_t i = n; i < n + kRefs; ++i) {
      const std::string id = "note:" + std::to_string(i);
      resources.push_back({{"id", id}, {"kind", "note"}, {"locator", kLongText}, {"title", "t"}, {"state", "active"},
                           {"version", "1"}, {"lastSeenAt", ""}, {"deletedAt", ""}});
      const std::string next = "note:" + std::to_string(i + 1 < n + kRefs ? i + 1 : n);
      references.push_back({{"id", "reference:" + std::to_string(i)}, {"sourceId", id}, {"targetId", next},
                            {"targetLocator", next}, {"kind", "wikilink"}, {"location", "wikilink:0"},
                            {"policy", "preserve"}, {"state", "live"}, {"metadata", nlohmann::json::object()}});
    }
    orvane::graph::ingest_reference_graph(state, root, resources, references, false, "");
    say("ok " + std::to_string(n + kRefs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const std::string mode = argv[1], root = argv[2];
  orvane::GraphDbState state;
  state.log_check_program = GRAPH_DB_LOG_CHECK;
  auto status = orvane::graph::ensure_open(state, root);
  if (!status.connected) {
    say("error " + status.error.value_or("not connected"));
    return 2;
  }
  std::unique_lock lock(state.db_mutex);
  Connection conn(*state.db);
  if (mode == "agent" && count(conn, "Entity") == 0) {
    conn.query("UNWIND range(1, " + std::to_string(kEntities) +
               ") AS i CREATE (:Entity {id: 'obj:' + CAST(i AS STRING), kind: 'object', name: 'e'})");
    orvane::graph::checkpoint(conn);
  }
  const auto refs = mode == "ref" ? count(conn, "RefResource") : 0;
  say("ready");
  if (mode == "agent" || mode == "ref") {  // through the commands' bodies, which take the lock
    lock.unlock();
    if (mode == "agent") agent_mirrors(state, root);
    reference_projections(state, root, refs);
  }
  if (mode == "hold") {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
  }
  if (mode == "auto") {
    auto n = count(conn, "Note");
    auto create = conn.prepare("CREATE (:Note {path: $path, title: $title})");
    for (;; ++n) {
      conn.execute(create, {{"path", "n" + std::to_string(n)}, {"title", kLongText}});
      say("ok " + std::to_string(n + 1));
    }
  }
  if (mode == "batch" || mode == "txn") {
    auto n = count(conn, "Note");
    auto create = conn.prepare(
        "UNWIND range($from, $to) AS i CREATE (:Note {path: 'n' + CAST(i AS STRING), title: $title})");
    for (;; n += kBatch) {
      auto write = [&] { conn.execute(create, {{"from", n}, {"to", n + kBatch - 1}, {"title", kLongText}}); };
      if (mode == "batch") {
        orvane::graph::in_transaction(conn, write);
      } else {
        conn.query("BEGIN TRANSACTION");
        write();
        conn.query("COMMIT");
      }
      say("ok " + std::to_string(n + kBatch));
    }
  }
  return 64;
}
