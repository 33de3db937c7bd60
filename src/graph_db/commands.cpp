/*
 * Connects the graph database to the application: one function gives the dispatcher its commands,
 * the other hooks the closing of the database into the exit. The three handlers written out here
 * keep nothing themselves; they fetch the shared GraphDbState through the call's context and
 * return a status as JSON. The remaining commands come from the register functions called at the
 * end.
 */
#include "graph_db/commands.hpp"

#include "graph_db/doc_markers.hpp"
#include "graph_db/frame.hpp"
#include "graph_db/mirrors.hpp"
#include "graph_db/note_links.hpp"
#include "graph_db/ontology_graph.hpp"
#include "graph_db/ontology_types.hpp"
#include "graph_db/open.hpp"
#include "graph_db/reference_projection.hpp"
#include "graph_db/query.hpp"
#include "graph_db/state.hpp"
#include "lib/records.hpp"

namespace orvane {

namespace {

// The graph commands' input records: read by field name or as an array of their values.
void register_graph_records(Dispatcher& dispatcher) {
  const ArgType text = ArgType::parse("string");
  dispatcher.register_record("NodeDto", field_record("NodeDto", {{"id", text}, {"title", text}}),
                             RecordForm::ObjectOrArray);
  // In the array form position stands for the name: ["a", "b"] is an edge with source a and target
  // b.
  dispatcher.register_record("EdgeDto", field_record("EdgeDto", {{"source", text}, {"target", text}}),
                             RecordForm::ObjectOrArray);
}

}  // namespace

void register_graph_db_commands(Dispatcher& dispatcher) {
  dispatcher.register_command("graphdb_status", [](const Args&, const CallContext& ctx) {
    return graph::to_json(graph::current_status(ctx.states.get<GraphDbState>()));
  });
  dispatcher.register_command("graphdb_open", [](const Args& args, const CallContext& ctx) {
    auto& state = ctx.states.get<GraphDbState>();
    // Held until the return value is built, so no close under the same mutex can fall between the
    // opening and its answer.
    std::lock_guard lock(state.command_mutex);
    return graph::to_json(graph::ensure_open(state, args.get<std::string>("root")));
  });
  dispatcher.register_command("graphdb_close", [](const Args&, const CallContext& ctx) {
    auto& state = ctx.states.get<GraphDbState>();
    std::lock_guard lock(state.command_mutex);
    return graph::to_json(graph::close_status(state));
  });
  // The names must match those registered above; a command added there gets no lane from this loop
  // until it is listed here too.
  for (const char* name : {"graphdb_status", "graphdb_open", "graphdb_close"}) {
    dispatcher.use_lane(name, graph::kLane, graph::kLaneThreads);
  }
  register_graph_records(dispatcher);
  graph::register_note_link_commands(dispatcher);
  graph::register_query_command(dispatcher);
  graph::register_object_type_commands(dispatcher);
  graph::register_ontology_graph_commands(dispatcher);
  graph::register_doc_marker_commands(dispatcher);
  graph::register_agent_mirror_commands(dispatcher);
  graph::register_reference_commands(dispatcher);
  graph::register_reference_workspace_command(dispatcher);
}

void register_graph_db_lifecycle(Lifecycle& lifecycle) {
  lifecycle.on_exit([](StateRegistry& states) {
    // With try_get, a registry that yields no GraphDbState simply leaves nothing to close.
    if (auto graph = states.try_get<GraphDbState>()) graph->close();
  });
}

}  // namespace orvane
