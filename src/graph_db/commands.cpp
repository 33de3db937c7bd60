#include "graph_db/commands.hpp"

#include "graph_db/open.hpp"
#include "graph_db/state.hpp"

namespace orvane {

void register_graph_db_commands(Dispatcher& dispatcher) {
  dispatcher.register_command("graphdb_status", [](const Args&, const CallContext& ctx) {
    return graph::to_json(graph::current_status(ctx.states.get<GraphDbState>()));
  });
  dispatcher.register_command("graphdb_open", [](const Args& args, const CallContext& ctx) {
    auto& state = ctx.states.get<GraphDbState>();
    std::lock_guard lock(state.command_mutex);
    return graph::to_json(graph::ensure_open(state, args.get<std::string>("root")));
  });
  dispatcher.register_command("graphdb_close", [](const Args&, const CallContext& ctx) {
    auto& state = ctx.states.get<GraphDbState>();
    std::lock_guard lock(state.command_mutex);
    return graph::to_json(graph::close_status(state));
  });
}

}  // namespace orvane
