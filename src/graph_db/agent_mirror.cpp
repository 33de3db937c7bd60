#include "graph_db/files.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "lib/records.hpp"

namespace orvane::graph {

namespace {

using nlohmann::json;

constexpr const char* kNodeUpsert =
    "MERGE (n:AgentNode {id: $id}) ON CREATE SET n.label=$label, n.name=$name, n.at=$at, n.props=$props, "
    "n.active=true ON MATCH SET n.label=$label, n.name=$name, n.at=$at, n.props=$props, n.active=true";
constexpr const char* kEdgeUpsert =
    "MATCH (a:AgentNode {id: $from}), (b:AgentNode {id: $to}) WHERE a.active=true AND b.active=true "
    "MERGE (a)-[r:AGENT_EDGE {rel: $rel}]->(b)";

void ingest_agent_graph_txn(Connection& conn, const json& nodes, const json& edges, bool reset) {
  in_transaction(
      conn,
      [&] {
        if (reset) {
          step("reset agent edges", [&] { conn.query("MATCH ()-[r:AGENT_EDGE]->() DELETE r"); });
          step("tombstone agent nodes", [&] { conn.query("MATCH (n:AgentNode) SET n.active=false"); });
        }
        if (!nodes.empty()) {
          auto upsert = step("prepare agent node upsert", [&] { return conn.prepare(kNodeUpsert); });
          json params = json::object();
          for (const json& node : nodes) {
            for (const char* key : {"id", "label", "name", "at"}) params[key] = node[key];
            params["props"] = node["props"].dump();  // object keys come out in byte order
            step("agent node upsert", [&] { conn.execute(upsert, params); });
          }
        }
        if (!edges.empty()) {
          auto upsert = step("prepare agent edge upsert", [&] { return conn.prepare(kEdgeUpsert); });
          json params = json::object();
          for (const json& edge : edges) {
            for (const char* key : {"from", "to", "rel"}) params[key] = edge[key];
            // A failed statement has already rolled the engine's transaction back: the mirror
            // ends here rather than going on outside it.
            step("agent edge upsert", [&] { conn.execute(upsert, params); });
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
    return json{{"nodes", nodes.size()}, {"edges", edges.size()}};
  });
}

void register_agent_mirror_commands(Dispatcher& dispatcher) {
  const ArgType text = ArgType::parse("string");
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
