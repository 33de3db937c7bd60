// A program for the crash-recovery test: opens the graph database of a root through the back end
// (XDG_DATA_HOME names the data folder) and writes until it is killed, printing "ok <n>" on
// standard output after each commit, n being the number of rows of its table then committed.
//
//   graph_db_crash_child hold <root>   opens, prints "ready", waits for standard input to close
//   graph_db_crash_child auto <root>   one Note per auto-committed statement
//   graph_db_crash_child batch <root>  transactions of kBatch Notes with long titles
//   graph_db_crash_child agent <root>  kEntities entities (before "ready"), then agent-mirror rewrites of
//                                       kAgents agent nodes, each bracketed by the write marker
//   graph_db_crash_child ref <root>    transactions of kRefs reference resources, each bracketed
//                                       by the write marker
#include <unistd.h>

#include <cstdio>
#include <string>

#include "graph_db/files.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const std::string mode = argv[1], root = argv[2];
  orvane::GraphDbState state;
  auto status = orvane::graph::ensure_open(state, root);
  if (!status.connected) {
    say("error " + status.error.value_or("not connected"));
    return 2;
  }
  const auto db_path = orvane::graph::resolve_db_path(root);
  std::lock_guard lock(state.db_mutex);
  Connection conn(*state.db);
  if (mode == "agent" && count(conn, "Entity") == 0) {
    conn.query("UNWIND range(1, " + std::to_string(kEntities) +
               ") AS i CREATE (:Entity {id: 'obj:' + CAST(i AS STRING), kind: 'object', name: 'e'})");
  }
  say("ready");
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
  if (mode == "batch") {
    auto n = count(conn, "Note");
    auto create = conn.prepare(
        "UNWIND range($from, $to) AS i CREATE (:Note {path: 'n' + CAST(i AS STRING), title: $title})");
    for (;; n += kBatch) {
      conn.query("BEGIN TRANSACTION");
      conn.execute(create, {{"from", n}, {"to", n + kBatch - 1}, {"title", kLongText}});
      conn.query("COMMIT");
      say("ok " + std::to_string(n + kBatch));
    }
  }
  if (mode == "agent") {
    auto create = conn.prepare(
        "UNWIND range(1, $n) AS i CREATE (:AgentNode {id: 'agent:' + CAST(i AS STRING), label: 'Task', name: $name, "
        "at: '', props: '{}', active: true})");
    for (int k = 1;; ++k) {
      auto marker = orvane::graph::begin_db_write(db_path, orvane::graph::kAgentMirrorWrite);
      conn.query("BEGIN TRANSACTION");
      conn.query("MATCH (a:AgentNode) DETACH DELETE a");
      conn.execute(create, {{"n", kAgents}, {"name", kLongText}});
      conn.query("COMMIT");
      orvane::graph::finish_db_write(marker);
      say("ok " + std::to_string(kAgents));
    }
  }
  if (mode == "ref") {
    auto n = count(conn, "RefResource");
    auto create = conn.prepare(
        "UNWIND range($from, $to) AS i CREATE (:RefResource {id: 'ref:' + CAST(i AS STRING), kind: 'note', "
        "locator: $title, title: $title, state: 'live', version: '1', lastSeenAt: '', deletedAt: ''})");
    for (;; n += kRefs) {
      auto marker = orvane::graph::begin_db_write(db_path, orvane::graph::kReferenceWrite);
      conn.query("BEGIN TRANSACTION");
      conn.execute(create, {{"from", n}, {"to", n + kRefs - 1}, {"title", kLongText}});
      conn.query("COMMIT");
      orvane::graph::finish_db_write(marker);
      say("ok " + std::to_string(n + kRefs));
    }
  }
  return 64;
}
