/*
 * Mirrors an agent graph, given as JSON nodes and edges, into the graph database. The registered
 * command unpacks its arguments, the marked frame supplies the connection, and one transaction
 * does the writing: an optional reset, then the nodes, then the edges. That order matters, because
 * an edge is written only when both its ends are active by then. A reset keeps old nodes but marks
 * them inactive, and a later upsert of the same id makes such a node active again.
 */
#include <unordered_set>

#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "lib/records.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr const char* kNodeUpsert =
    "UNWIND $rows AS r MERGE (n:AgentNode {id: r.id}) ON CREATE SET n.label=r.label, n.name=r.name, n.at=r.at, "
    "n.props=r.props, n.active=true ON MATCH SET n.label=r.label, n.name=r.name, n.at=r.at, n.props=r.props, "
    "n.active=true";
// Only edges whose two ends are active nodes reach this statement, so MERGE finds the ends
// (through the key index, where a MATCH on a property of the unwound row compares each row with
// every node) and creates none.
constexpr const char* kEdgeUpsert =
    "UNWIND $rows AS r MERGE (a:AgentNode {id: r.source}) MERGE (b:AgentNode {id: r.target}) "
    "MERGE (a)-[:AGENT_EDGE {rel: r.rel}]->(b)";

// With `reset` and two empty lists, this leaves no agent edges and every agent node inactive.
void ingest_agent_graph_txn(Connection& conn, const json& nodes, const json& edges, bool reset) {
  in_transaction(
      conn,
      [&] {
        if (reset) {
          // Edges have no active flag, so old ones are deleted outright.
          step("reset agent edges", [&] { conn.query("MATCH ()-[r:AGENT_EDGE]->() DELETE r"); });
          step("tombstone agent nodes", [&] { conn.query("MATCH (n:AgentNode) SET n.active=false"); });
        }
        // The rows go in chunks, a repeated key as its last row; a failed statement has already
        // rolled the engine's transaction back: the mirror ends there rather than going on
        // outside it.
        if (!nodes.empty()) {
          auto upsert = step("prepare agent node upsert", [&] { return conn.prepare(kNodeUpsert); });
          json rows = json::array();
          for (const json& node : nodes) {
            json row = json::object();
            // Each node must carry these keys: `node` is const, and operator[] on a const json
            // cannot add a missing one.
            for (const char* key : {"id", "label", "name", "at"}) row[key] = node[key];
            row["props"] = node["props"].dump();  // object keys come out in byte order
            rows.push_back(std::move(row));
          }
          for (auto& chunk : chunked(last_per_key(std::move(rows), {"id"}))) {
            step("agent node upsert", [&] { conn.execute(upsert, rows_param(std::move(chunk))); });
          }
        }
        if (!edges.empty()) {
          auto upsert = step("prepare agent edge upsert", [&] { return conn.prepare(kEdgeUpsert); });
          // Read back after the node upsert, so it holds this call's nodes and, without a reset,
          // those still active from earlier calls.
          std::unordered_set<std::string> active;
          {
            // The block ends the result's life before the edge statements use the same connection.
            auto result = step("read active agent nodes",
                               [&] { return conn.query("MATCH (n:AgentNode) WHERE n.active=true RETURN n.id"); });
            Row row;
            while (result.next(row)) active.insert(val_str(row, 0));
          }
          auto is_active = [&](const json& id) { return active.contains(id.get_ref<const std::string&>()); };
          json rows = json::array();
          for (const json& edge : edges) {
            // An edge from a to an inactive or unknown b is left out; MERGE would otherwise create
            // an unknown b with nothing but its id.
            if (!is_active(edge["from"]) || !is_active(edge["to"])) continue;
            rows.push_back({{"source", edge["from"]}, {"target", edge["to"]}, {"rel", edge["rel"]}});
          }
          // `rel` is part of the key, so two nodes can be joined by several edges of different
          // kinds.
          for (auto& chunk : chunked(last_per_key(std::move(rows), {"source", "target", "rel"}))) {
            step("agent edge upsert", [&] { conn.execute(upsert, rows_param(std::move(chunk))); });
          }
        }
      },
      "agent graph transaction");
}

}  // namespace

json ingest_agent_graph(GraphDbState& state, const std::string& root, const json& nodes, const json& edges,
                        bool reset) {
  return run_in_marked_frame(state, root, kAgentMirrorWrite, [&](Connection& conn) {
    ingest_agent_graph_txn(conn, nodes, edges, reset);
    // These are the numbers received, counted before repeated keys and edges without active ends
    // drop out.
    return json{{"nodes", nodes.size()}, {"edges", edges.size()}};
  });
}

void register_agent_mirror_commands(Dispatcher& dispatcher) {
  const ArgType text = ArgType::parse("string");
  // The transaction reads these field names as JSON keys, so a rename has to be made in both
  // places.
  dispatcher.register_record("AgentGraphNodeDto",
                             field_record("AgentGraphNodeDto", {{"id", text},
                                                                {"label", text},
                                                                {"name", text},
                                                                {"at", text},
                                                                {"props", ArgType::parse("any")}}),
                             RecordForm::ObjectOrArray);
  dispatcher.register_record("AgentGraphEdgeDto",
                             field_record("AgentGraphEdgeDto", {{"from", text}, {"to", text}, {"rel", text}}),
                             RecordForm::ObjectOrArray);
  dispatcher.register_command("graphdb_ingest_agent_graph", [](const Args& args, const CallContext& ctx) {
    return ingest_agent_graph(ctx.states.get<GraphDbState>(), args.get<std::string>("root"), args.value("nodes"),
                              args.value("edges"), args.get<bool>("reset"));
  });
  dispatcher.use_lane("graphdb_ingest_agent_graph", kLane, kLaneThreads);
}

}  // namespace orvane::graph
