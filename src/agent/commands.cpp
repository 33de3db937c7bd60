/*
 * Binds the agent commands to the functions that start, feed, end and cancel a run. The handlers
 * only unpack arguments and pass them on; the run itself is kept in the shared AgentState, where
 * later calls find it by the `runId` given at the start. Those calls answer null, and a run is
 * handed the event sink when it starts.
 */
#include "agent/commands.hpp"

#include "agent/login_env.hpp"
#include "agent/runs.hpp"

namespace orvane {

namespace {

using nlohmann::json;

// An empty string counts as absent, so a caller may send "" for a model or session it hasn't
// chosen.
std::optional<std::string> text_arg(const Args& args, std::string_view key) {
  auto value = args.optional<std::string>(key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The four `get` fields are required. The three switches are off unless the caller sends true, so
// leaving one out never widens what a run may do.
json run(const Args& args, const CallContext& ctx) {
  agent::RunRequest request;
  request.run_id = args.get<std::string>("runId");
  request.provider = args.get<std::string>("provider");
  request.root = args.get<std::string>("root");
  request.prompt = args.get<std::string>("prompt");
  request.model = text_arg(args, "model");
  request.session_id = text_arg(args, "sessionId");
  request.bypass_permissions = args.optional<bool>("bypassPermissions").value_or(false);
  request.read_only = args.optional<bool>("readOnly").value_or(false);
  request.interactive_permissions = args.optional<bool>("interactivePermissions").value_or(false);
  agent::start_run(ctx.states.try_get<AgentState>(), ctx.events, std::move(request));
  return nullptr;
}

}  // namespace

void register_agent_commands(Dispatcher& d) {
  d.register_command("agent_run", run);
  d.register_command("agent_input", [](const Args& args, const CallContext& ctx) -> json {
    agent::write_input(ctx.states.get<AgentState>(), args.get<std::string>("runId"), args.get<std::string>("data"));
    return nullptr;
  });
  d.register_command("agent_end_input", [](const Args& args, const CallContext& ctx) -> json {
    agent::end_input(ctx.states.get<AgentState>(), args.get<std::string>("runId"));
    return nullptr;
  });
  d.register_command("agent_cancel", [](const Args& args, const CallContext& ctx) -> json {
    agent::cancel_run(ctx.states.get<AgentState>(), args.get<std::string>("runId"));
    return nullptr;
  });
  d.register_command("detect_cli_agents", [](const Args&, const CallContext&) -> json {
    return {{"claude", agent::binary_available("claude")}, {"codex", agent::binary_available("codex")}};
  });
}

}  // namespace orvane
