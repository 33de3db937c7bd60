/*
 * Keeps one database node per kind of analysis and source path, and offers three dispatcher
 * commands that write, list and delete those nodes. Each handler prepares its Cypher text on the
 * connection it is given, then executes it with the call's arguments bound as parameters. Nothing
 * is held in memory between calls, so the nodes are the only state the commands share.
 */
#include "graph_db/doc_markers.hpp"

#include "graph_db/frame.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

json mark(const Args& args, Connection& conn) {
  const auto kind = args.get<std::string>("kind");
  const auto rel = args.get<std::string>("relPath");
  auto statement = step("prepare mark analyzed doc", [&] {
    // MERGE looks the node up by key alone: kind "ontology" and path "notes/a.md" meet in
    // "ontology:notes/a.md", and a second mark with that key changes only token and time.
    return conn.prepare(
        "MERGE (d:AnalyzedDoc {key: $key}) ON CREATE SET d.kind=$kind, d.relPath=$rel, d.token=$token, d.at=$at "
        "ON MATCH SET d.token=$token, d.at=$at");
  });
  step("mark analyzed doc", [&] {
    conn.execute(statement, {{"key", kind + ":" + rel},
                             {"kind", kind},
                             {"rel", rel},
                             {"token", args.value("token")},
                             {"at", args.value("at")}});
  });
  return nullptr;
}

json list(const Args& args, Connection& conn) {
  auto statement = step("prepare list analyzed docs", [&] {
    return conn.prepare("MATCH (d:AnalyzedDoc {kind: $kind}) RETURN d.relPath, d.token, d.at");
  });
  json docs = json::array();
  // The prepare stands outside this block, so its failure is not swallowed here.
  try {
    auto result = conn.execute(statement, {{"kind", args.value("kind")}});
    Row row;
    while (result.next(row)) {
      std::string rel = val_str(row, 0);
      if (rel.empty()) continue;
      docs.push_back({{"relPath", std::move(rel)}, {"token", val_str(row, 1)}, {"at", val_str(row, 2)}});
    }
  } catch (const Error&) {
    // Unread markers read as missing: their sources are analysed again.
  }
  return docs;
}

json clear(const Args& args, Connection& conn) {
  auto statement =
      step("prepare clear analyzed docs", [&] { return conn.prepare("MATCH (d:AnalyzedDoc {kind: $kind}) DELETE d"); });
  step("clear analyzed docs", [&] { conn.execute(statement, {{"kind", args.value("kind")}}); });
  return nullptr;
}

}  // namespace

void register_doc_marker_commands(Dispatcher& dispatcher) {
  register_framed(dispatcher, "graphdb_mark_analyzed_doc", Frame::R, mark);
  register_framed(dispatcher, "graphdb_list_analyzed_docs", Frame::S, list);
  register_framed(dispatcher, "graphdb_clear_analyzed_docs", Frame::R, clear);
}

}  // namespace orvane::graph
